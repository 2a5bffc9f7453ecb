/*
 * Gives a test its own temporary folder and points the global KONFIG setting at it. Description
 * files written there with write() are read back through load(), which hands out the newest entry
 * of the global parameter file table. That table, the module table, the syntax error record and
 * the language state are global, so they are reset both before and after a test.
 */
#pragma once
// A configuration folder of its own for tests of the description files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/cp1250.h"
#include "core/fcfg.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/seznamparametru.h"
#include "support/scripteddialogs.h"

namespace paramstest {

inline QString U(const char *utf8) { return QString::fromUtf8(utf8); }

class ParFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetConfigDefaults();
    ASSERT_TRUE(dir_.isValid());
    core::Settings.Adresare.KONFIG = dir_.path();
    // The count is a variable of its own and must go back to 0 together with the list it indexes.
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    params::ClearModuleTable();
    params::ParSyntaxErrors.reset();
    params::FreeLangPar();
    params::EnglishUi = true;
  }
  void TearDown() override {
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    params::ClearModuleTable();
    params::ParSyntaxErrors.reset();
    params::FreeLangPar();
    params::EnglishUi = true;
    core::SetConfigDefaults();
  }

  // Writes the text as the program's files are: Windows-1250, CRLF.
  QString write(const QString &name, const char *utf8) {
    // The text must come with bare \n: a \r\n already in it would turn into \r\r\n.
    QString text = U(utf8);
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QFile f(dir_.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(core::ToCp1250(text));
    return dir_.filePath(name);
  }

  // Loads the file; the entry and the reading state afterwards.
  const params::TSeznamParametru *load(const QString &name, params::TVlastnostiPar *state = nullptr,
                                       params::TParFileType type = params::ModuleParFile) {
    // Reading goes into a local state, so the caller's state stays untouched when the load fails.
    params::TVlastnostiPar st;
    if (!params::LoadParFile(type, dir_.filePath(name), &st)) return nullptr;
    if (state) *state = st;
    return params::ParamFile(params::ParamFileCount);
  }

  QTemporaryDir dir_;
  testsupport::ScriptedDialogs dialogs_;
};

}  // namespace paramstest
