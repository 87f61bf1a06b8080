// Test main for window tests: the offscreen platform unless one is chosen.
#include <gtest/gtest.h>

#include <QApplication>

#include "widgets/Application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  InitialiseApplication(QStringLiteral("Oxbelt"));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
