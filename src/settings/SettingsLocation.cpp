/*
 * Decides where the settings are kept and builds the store for them. The path comes from the
 * command-line option, then the environment variable, then the user's configuration folder, and it
 * records whether one of the first two chose it. CreateUserRegistry uses that flag to pick the
 * native registry on Windows; otherwise it creates a file store and loads it before returning it.
 */
#include "settings/SettingsLocation.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include "settings/FileRegistry.h"
#include "settings/WinRegistry.h"

namespace tessra {

QString ResolveSettingsPath(const QStringList& arguments, const QProcessEnvironment& environment,
                            bool* explicitPath) {
  const QString option = QStringLiteral("--settings");
  const QString optionEq = option + QLatin1Char('=');
  QString path;
  // The first argument is the program itself.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    // A "--settings" given as the last argument, with no value after it, is skipped and the search
    // goes on. The first match wins: for "--settings=a.json --settings b.json" the result is
    // "a.json".
    if (arguments[i] == option && i + 1 < arguments.size()) {
      path = arguments[i + 1];
      break;
    }
    if (arguments[i].startsWith(optionEq)) {
      path = arguments[i].mid(optionEq.size());
      break;
    }
  }
  // An empty value such as "--settings=" counts as not given and falls through to the environment
  // variable.
  if (path.isEmpty()) {
    path = environment.value(QStringLiteral("TESSRA_SETTINGS"));
  }
  if (explicitPath != nullptr) {
    *explicitPath = !path.isEmpty();
  }
  if (path.isEmpty()) {
    path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/settings.json");
  }
  return path;
}

QString ResolveSettingsPath(bool* explicitPath) {
  return ResolveSettingsPath(QCoreApplication::arguments(),
                             QProcessEnvironment::systemEnvironment(), explicitPath);
}

std::unique_ptr<TRegistry> CreateUserRegistry(std::function<void(const QString&)> onProblem) {
  bool explicitPath = false;
  const QString path = ResolveSettingsPath(&explicitPath);
#ifdef Q_OS_WIN
  if (!explicitPath) {
    return std::make_unique<TWinRegistry>();
  }
#endif
  auto registry = std::make_unique<TFileRegistry>(path);
  if (onProblem) {
    // Adapts the file store's two-argument callback to the one-argument callback the caller
    // passed.
    registry->OnProblem = [onProblem](TFileRegistry&, const QString& message) {
      onProblem(message);
    };
  }
  // Loaded here so every caller receives a store that already holds the file's values.
  registry->Load();
  return registry;
}

} // namespace tessra
