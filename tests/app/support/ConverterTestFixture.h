// A converter test's surroundings: a temporary folder that holds the
// settings (XDG_CONFIG_HOME points into it), a fixed clock and the readers'
// process-wide state reset before and after each test.
#pragma once

#include "app/Converter.h"
#include "app/StoredList.h"
#include "app/settings_helper.h"
#include "formats/CSVParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "model/rtl.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ConverterTestFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override
    {
        rtl::ResetSettingsForTests();
        rtl::SetClockForTests(rtl::EncodeDate(2024, 6, 1) + 0.5);
        ResetReaderStateForTests();
        ResetCSVParserStateForTests();
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
        InitStores("talvo");
    }
    void TearDown() override
    {
        TParsedAccount::FreeAllAccounts();
        FreeStorages();
        rtl::SetClockForTests(std::nullopt);
        if (oldXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldXdg);
    }
    // Writes `bytes` as the file `name` of the temporary folder.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
};
