#pragma once

#include "Fakes.h"
#include "app/App.h"
#include "files/DataFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A whole App over the fakes, run in an empty folder of its own, so that no
// data file is found and none is left behind. SetUp builds it; a test's own
// SetUp calls this one first.
class AppFixture : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString oldDir = QDir::currentPath();
    FakePlatform fakes;
    std::unique_ptr<App> app;

    void SetUp() override
    {
        QDir::setCurrent(dir.path());
        app = std::make_unique<App>(fakes.platform());
    }
    void TearDown() override
    {
        app.reset();
        QDir::setCurrent(oldDir);
    }
    Session& s() { return app->session(); }

    // The three data files in the run's folder, as a last run that `fill` set
    // up would have left them; StartUp reads them.
    static void leaveDataFiles(const std::function<void(Session&)>& fill)
    {
        FakeSession last;
        last.session.settings.rireki_MAX = QStringLiteral("50");
        fill(last.session);
        ASSERT_TRUE(datafiles::saveAll(storedModels(last.session), settingsfile::Windows()).isEmpty());
    }
};
