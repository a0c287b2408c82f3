// The render tests' main: GoogleTest on Qt's offscreen platform, unless the environment names
// another. A program whose tests start it again as a child answers the child's command line first.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <optional>

namespace blocklab::render::testing {

// child(argc, argv) gives the exit code when the command line is a child's, nothing otherwise.
template <class Child>
int offscreen_gtest_main(int argc, char** argv, Child child) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (const std::optional<int> code = child(argc, argv)) return *code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

inline int offscreen_gtest_main(int argc, char** argv) {
  return offscreen_gtest_main(argc, argv, [](int, char**) { return std::optional<int>(); });
}

}  // namespace blocklab::render::testing
