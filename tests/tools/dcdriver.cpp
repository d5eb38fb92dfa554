// Drives the data-control clipboard by itself, for tests of the backend on a
// real compositor: one command per line on stdin, one answer per line on
// stdout (texts as JSON strings, so line breaks stay visible).
//
//   read | read-secret   "ok <text>" or "fail"  (a blocking read)
//   async                the same, through the worker, answered later
//   set T | clearset T | clear
//   quit
// Every change the compositor reports prints "changed".

#include "platform/DataControlClipboard.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray quoted(const QString& text)
{
    QByteArray json = QJsonDocument(QJsonArray{QJsonValue(text)}).toJson(QJsonDocument::Compact);
    return json.mid(1, json.size() - 2);
}

void answer(const Clipboard::Read& r)
{
    say(r.ok ? "ok " + quoted(r.text) : QByteArray("fail"));
}

QString argument(const QByteArray& line, int skip)
{
    const QByteArray raw = line.mid(skip);
    const QJsonDocument doc = QJsonDocument::fromJson("[" + raw + "]");
    return doc.isArray() ? doc.array().at(0).toString() : QString::fromUtf8(raw);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<DataControlClipboard> clipboard = DataControlClipboard::open();
    if (!clipboard) {
        say("unavailable");
        return 2;
    }
    say("protocol " + clipboard->protocol());
    QObject::connect(clipboard.get(), &Clipboard::changed, [] { say("changed"); });
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string s;
        if (!std::getline(std::cin, s)) {
            app.quit();
            return;
        }
        const QByteArray line = QByteArray::fromStdString(s);
        if (line == "read") {
            answer(clipboard->readText());
        } else if (line == "read-secret") {
            answer(clipboard->readText(Clipboard::Secrets::Allow));
        } else if (line == "async") {
            clipboard->readTextAsync(answer);
        } else if (line.startsWith("set ")) {
            clipboard->setText(argument(line, 4));
            say("done");
        } else if (line.startsWith("clearset ")) {
            clipboard->clearAndSetText(argument(line, 9));
            say("done");
        } else if (line == "clear") {
            clipboard->clear();
            say("done");
        } else if (line == "quit") {
            app.quit();
        }
    });
    say("ready");
    return app.exec();
}
