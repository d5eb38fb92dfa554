#pragma once

#include <QString>

// The maker's addresses, shown in the help and about texts and written into
// the data files; nothing reads them back.
namespace maker {

inline QString supportPage()
{
    return QStringLiteral("https://www.example.jp/nurevo/");
}

inline QString mailAddress()
{
    return QStringLiteral("nurevo-support@example.jp");
}

} // namespace maker
