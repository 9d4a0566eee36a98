// One real main window on a settings file, for the test that runs two at once (a player with two
// characters side by side). It changes the chat window options through the options dialog the
// user would use, and a saved login, then ends the way the program does: the window destroyed,
// which saves every setting.
//
//   settings_window FILE [timestamps FORMAT] [links off] [login ACCOUNT=CHARACTER]
//
// It prints "loaded" once the window stands, waits for a line on its standard input, closes the
// window, prints "saved" and ends with 0; 2 for arguments it cannot use.

#include <iostream>
#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStringList>

#include "app/MainForm.h"
#include "app/MainFormProbe.h"
#include "settings/ChatWindowFrame.h"
#include "settings/FileRegistry.h"
#include "settings/OptionsForm.h"
#include "settings/ScriptedPrompt.h"

namespace {

using namespace tessra;

struct TChanges {
  QString TimestampFormat;
  bool LinksOff = false;
  QString Account;
  QString Character;
};

bool ReadChanges(const QStringList& arguments, TChanges& changes) {
  if (arguments.size() < 2 || arguments.size() % 2 != 0) {
    return false;
  }
  for (qsizetype i = 2; i + 1 < arguments.size(); i += 2) {
    const QString& kind = arguments[i];
    const QString& value = arguments[i + 1];
    if (kind == QLatin1String("timestamps")) {
      changes.TimestampFormat = value;
    } else if (kind == QLatin1String("links") && value == QLatin1String("off")) {
      changes.LinksOff = true;
    } else if (kind == QLatin1String("login") && value.indexOf(QLatin1Char('=')) > 0) {
      changes.Account = value.section(QLatin1Char('='), 0, 0);
      changes.Character = value.section(QLatin1Char('='), 1);
    } else {
      return false;
    }
  }
  return true;
}

// The user's way: Options, the "Chat Window" page, OK.
void ChangeChatOptions(TMainForm& form, const TChanges& changes) {
  Probe(form).Actions().OptionsAction->trigger();
  TOptionsForm* dialog = Probe(form).OptionsWindow().OptionsForm();
  const QString page = QStringLiteral("Chat Window");
  dialog->ShowPage(dialog->Node(page));
  auto& chat = dynamic_cast<TChatWindowFrame&>(*dialog->Page(page));
  if (!changes.TimestampFormat.isEmpty()) {
    chat.TimestampFormatEdit->setText(changes.TimestampFormat);
  }
  if (changes.LinksOff) {
    chat.LinkNamesCheck->setChecked(false);
  }
  dialog->OkButtonClick();
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  TChanges changes;
  if (!ReadChanges(arguments, changes)) {
    std::cerr << "usage: settings_window FILE [timestamps FORMAT] [links off] [login A=C]\n";
    return 2;
  }
  auto registry = std::make_unique<TFileRegistry>(arguments[1]);
  registry->OnProblem = [](TFileRegistry&, const QString& message) {
    std::cerr << message.toStdString() << '\n';
  };
  registry->Load();
  TScriptedPrompt prompt;
  TMainForm::TOptions options;
  options.Registry = std::move(registry);
  options.Prompt = &prompt;
  options.SavePlacement = false;
  auto form = std::make_unique<TMainForm>(std::move(options));

  ChangeChatOptions(*form, changes);
  if (!changes.Account.isEmpty()) {
    TLoginManager& logins = Probe(*form).LoginManager();
    if (logins.Logins.GetLoginPassword(changes.Account).empty()) {
      logins.Logins.SetLoginPassword(changes.Account, "secret");
    }
    logins.SetLastCharacter(changes.Account, changes.Character);
  }
  QCoreApplication::processEvents();
  std::cout << "loaded" << std::endl;

  std::string line;
  std::getline(std::cin, line);
  form.reset();
  std::cout << "saved" << std::endl;
  return 0;
}
