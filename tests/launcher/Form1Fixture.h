// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QListView>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/Form1.h"
#include "tests/common/ScratchDir.h"

// The launcher's window on a scratch directory, with the stub runner, the boxes it shows
// caught, and ways to read its list and what the stub runner wrote.

namespace fs = std::filesystem;

inline constexpr auto kSettle = std::chrono::milliseconds(300);
inline constexpr int kRunDeadlineMs = 10000;

struct TBox {
  QString Caption;
  QString Text;
  bool operator==(const TBox&) const = default;
};

inline void PrintTo(const TBox& box, std::ostream* os) {
  *os << "{" << box.Caption.toStdString() << ": " << box.Text.toStdString() << "}";
}

// The list as the user sees it.
inline int RowCount(const TForm1& form) { return form.List->model()->rowCount(); }
inline QString RowText(const TForm1& form, int row) {
  return form.List->model()->index(row, 0).data().toString();
}
inline int SelectedRow(const TForm1& form) {
  const QModelIndexList selected = form.List->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}
inline void SelectRow(TForm1& form, int row) {
  form.List->setCurrentIndex(form.List->model()->index(row, 0));
  if (row < 0) form.List->clearSelection();
}
// A class server's kit: lets the window's loop run until the way to the server has come
// to rest (its tests listed, or a failure told), at most ten seconds.
inline bool SettleClass(TForm1& form) {
  return QTest::qWaitFor([&] { return !form.ClassBusy(); }, 10000);
}
inline QRect RowRect(const TForm1& form, int row) {
  return form.List->visualRect(form.List->model()->index(row, 0));
}

class Form1Test : public ::testing::Test {
 protected:
  void TearDown() override { form_.reset(); }

  void Write(const fs::path& name, const std::string& bytes) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const fs::path& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Writes the catalogue (unless null) and builds the form on the directory.
  TForm1& Open(const char* catalogue, fs::path runner = STUB_RUNNER,
               fs::path classRunner = STUB_RUNNER) {
    if (catalogue) Write("TESTINFO.DAT", catalogue);
    TLauncherSetup setup;
    setup.Directory = dir_;
    setup.RunnerPath = std::move(runner);
    setup.ClassRunnerPath = std::move(classRunner);
    setup.ErrorBox = [this](const QString& caption, const QString& text) {
      boxes_.push_back({caption, text});
    };
    form_ = std::make_unique<TForm1>(std::move(setup));
    form_->FormCreate();
    return *form_;
  }
  TForm1& Show(TForm1& form) {
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    return form;
  }

  // The lines the stub runner wrote: one per start.
  std::vector<std::string> RunLog() {
    std::istringstream log(Read("stub-runs.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }
  // The run log once it has at least count lines, and a little longer, so that a
  // runner started by mistake shows up too.
  std::vector<std::string> Runs(size_t count) {
    QElapsedTimer timer;
    timer.start();
    while (RunLog().size() < count && timer.elapsed() < kRunDeadlineMs) QTest::qWait(20);
    QTest::qWait(static_cast<int>(kSettle.count()));
    return RunLog();
  }
  // What a stub runner started in the directory writes for a tests.dat of size bytes.
  std::string RunLine(size_t size) { return dir_.string() + "\t" + std::to_string(size); }

  TScratchDir scratch_;
  fs::path dir_ = scratch_.Path();
  std::vector<TBox> boxes_;
  std::unique_ptr<TForm1> form_;
};
