// Shared set-up of the window tests: one QApplication, a fresh settings
// folder and HOME per test, the scripted UI services, and helpers to wait
// for the event loop and to save screenshots.
#pragma once

#include "app/FakeUIServices.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

class QWidget;
class TfmMain;

QApplication& TestApp();

// Processes events until `done` answers true or `ms` have passed; answers
// `done`'s last answer.
bool WaitFor(const std::function<bool()>& done, int ms = 5000);
// Processes events for `ms` milliseconds.
void Pump(int ms);
// Saves a picture of the widget as <build>/screenshots/<name>.png;
// answers the path (empty when it could not be written).
QString SaveScreenshot(QWidget* w, const QString& name);
// Runs `inspect` on the modal window once it is up (from a timer).
void OnModalWindow(std::function<void(QWidget*)> inspect);

QByteArray ReadFileBytes(const QString& path);
// A balanced journal of `entries` two-line entries, long enough for a load
// to hand control to the event loop several times.
QByteArray LongJournal(int entries);
void WriteFileBytes(const QString& path, const QByteArray& bytes);

class WindowTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    std::unique_ptr<TFakeUIServicesScope> ui;
    QByteArray oldHome, oldConfig;

    void SetUp() override;
    void TearDown() override;
    TFakeUIServices& Fake() { return ui->Fake; }
    QString Path(const QString& name) const { return home.path() + u'/' + name; }
    QString SettingsFile() const { return home.path() + QStringLiteral("/config/Brivent/talvo.ini"); }
    QString Downloads() const { return home.path() + QStringLiteral("/Downloads/"); }
    // Writes keys into the settings file before a window starts.
    void WriteSettings(const QStringList& lines);
    // A window started with `args`, the files they name loaded; its notice
    // and about window are recorded instead of shown. The deferred start
    // has not run yet.
    std::unique_ptr<TfmMain> MakeWindow(const QStringList& args = {});
    // Runs the deferred start (first idle, then the 100 ms timer).
    void RunDeferredStart(TfmMain& w);
    int notices = 0;
    bool noticeAnswer = true;
    int abouts = 0;
    int installReports = 0;
};

// The test data folder of this area.
QString WindowData(const QString& name);
QString AppData(const QString& name);
