// Test main for window tests: the offscreen platform unless one is chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcessEnvironment>

#include "widgets/Application.h"

int main(int argc, char** argv) {
  // Wine keeps variables named QT_* from Windows programs; its runner hands
  // them over as OXBELT_FORWARD_QT_* (cmake/wine-run.sh.in), given back here.
  const QString forwarded = QStringLiteral("OXBELT_FORWARD_");
  const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const QString& name : environment.keys()) {
    if (name.startsWith(forwarded)) {
      qputenv(name.mid(forwarded.size()).toUtf8().constData(), environment.value(name).toUtf8());
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  InitialiseApplication(QStringLiteral("Oxbelt"));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
