#pragma once
// Starts the real main window in a fresh program folder, the way the program does.
#include "FakeUiServices.h"
#include "TempHome.h"
#include "app/ui/MainFrm.h"
#include "app/ui/Startup.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

class WindowFixture : public ::testing::Test {
  protected:
    TempHome Home;
    TFakeUiServices Ui;
    std::unique_ptr<TDm> Dm;
    TOptions Options;
    std::unique_ptr<TMainFrm> Window;

    void SetUp() override { ShipResources(); }

    // The program folder carries res/ as an installed program does (skins, help page).
    void ShipResources() {
        QDir src(QStringLiteral(QM_SOURCE_DIR "/res"));
        QDir().mkpath(Home.file("res"));
        for (const QString& f : src.entryList(QDir::Files))
            QFile::copy(src.filePath(f), Home.file("res/" + f));
    }

    // Process start as far as the window: start-up options, store, window.
    TMainFrm* Start() {
        Window.reset();
        Dm = std::make_unique<TDm>();
        Options = DefaultOptions();
        QString err;
        EXPECT_TRUE(LoadOptionGroup(Options, TOptionGroup::Startup, err)) << err.toStdString();
        Window = StartMainWindow(Ui, *Dm, Options);
        return Window.get();
    }

    void CloseWindow() {
        if (Window) Window->close();
        Window.reset();
        Dm.reset();
    }

    template <class T> T* Find(const char* name) {
        T* w = Window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    void WriteSettings(const QByteArray& text) {
        QDir().mkpath(Home.file("settings"));
        QFile f(Home.file("settings/settings_wm.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QByteArray ReadSettings() {
        QFile f(Home.file("settings/settings_wm.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
