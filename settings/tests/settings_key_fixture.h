/*
 * Runs each derived test against its own temporary ini file and records the messages the settings
 * code emits. SetUp installs a message handler and a key opener, both program-wide hooks, and
 * TearDown takes them out again. A derived class that overrides either method must call the one
 * here, because the handler holds a pointer to the fixture and must not outlive it.
 */
#pragma once
// A test fixture that captures the settings messages and points the settings
// key at an ini file in a temporary folder, with small file helpers.

#include "settings/commands_env.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class SettingsKeyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        iniPath = dir.filePath(QStringLiteral("registry.ini"));
        setSettingsMessageHandler([this](const QString &m) { messages << m; });
        // A local copy lets the opener capture the path by value instead of the fixture.
        const QString path = iniPath;
        setSettingsKeyOpener([path] {
            auto s = std::make_unique<QSettings>(path, QSettings::IniFormat);
            s->beginGroup(QStringLiteral("Settings"));
            return CSettingsKey(std::move(s));
        });
    }
    void TearDown() override
    {
        setSettingsMessageHandler(nullptr);
        setSettingsKeyOpener(nullptr);
    }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    void writeBytes(const QString &p, const QByteArray &bytes)
    {
        QFile f(p);
        // ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readBytes(const QString &p)
    {
        QFile f(p);
        // ASSERT needs a void function, so EXPECT is used in one that returns bytes.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QTemporaryDir dir;
    QString iniPath;
    QStringList messages;
};
