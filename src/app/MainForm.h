#pragma once

#include <functional>
#include <memory>

#include <QColor>

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "app/ChatLogWriter.h"
#include "app/ChatPresenter.h"
#include "app/ConnectionLifecycle.h"
#include "app/InputLine.h"
#include "app/MainActions.h"
#include "app/MainFormParts.h"
#include "app/MainOptionsHost.h"
#include "app/MainWidgets.h"
#include "engine/VeyraChat.h"
#include "keyring/PasswordVault.h"
#include "settings/LoginManager.h"
#include "settings/Prompt.h"
#include "settings/Registry.h"
#include "settings/Settings.h"
#include "settings/SettingsHooks.h"

class QMenu;
class QTreeWidget;

namespace tessra {

class TAwayWiring;
class TChatWiring;
class TCompletionSource;
class TEngineRouter;
class TFormSaver;
class TRecentNames;

// The program's one top-level window: it owns the chat engine, the console,
// the input line, the friends and groups panel, the menus, tool bars and
// status bar, and wires them to the parts that do the work (the connection
// lifecycle, the chat presenter and log writer, the login manager, the
// settings store).
class TMainForm : public QMainWindow,
                  private TConnectionLifecycle::TEngine,
                  private TConnectionLifecycle::TView,
                  private TConnectionLifecycle::TCursor {
public:
  struct TOptions {
    // The settings store; the window reads it once when created and writes
    // it once when destroyed.
    std::unique_ptr<TRegistry> Registry;
    // Every message box and dialog goes through it; must outlive the window.
    TPrompt* Prompt = nullptr;
    // The public value of the server's login key, when it is not the game's
    // own (a server of our own, such as tessra-server).
    std::string ServerKeyHex;
    // The console keeps each line's mark-up (tests read it back).
    bool KeepConsoleText = false;
    // Restore and save the window placement (off in tests).
    bool SavePlacement = true;
    // The whois web site as "HOST" or "HOST:PORT"; empty (or not a host) for the game's own.
    QString WhoisHost;
    // Replaces the engine's own dimensions before they are marked built-in
    // (the demo keeps only its loopback one).
    std::function<void(TDimensionList&)> BuiltInDimensions;
    // The clock of the engine and the connection lifecycle; null for the real one. Must outlive
    // the window.
    const TTickSource* Ticks = nullptr;
    // Keeps the saved passwords out of the settings store (the desktop's keyring); null keeps
    // them in the store.
    std::unique_ptr<TPasswordVault> Vault;
  };

  explicit TMainForm(TOptions options, QWidget* parent = nullptr);
  ~TMainForm() override;

  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // Window handlers.
  void FormActivate();
  void FormClose();

  // The application-wide handler's work: the failure as an error line.
  void ApplicationEvents1Exception(const QString& message);

  // Operations other parts call.
  void RunStartupAction();
  void AddOutputLine(const QString& text, const QColor& color, bool timestamped);
  void AddErrorLine(const QString& text) override;
  void AddSystemLine(const QString& text) override;
  // Shows the target caption (empty hides it); the target itself is the
  // input line's business.
  void SetTarget(const QString& caption);

  // The window's parts and controls, as the parts it makes see each other; the tests reach them
  // through it too.
  const TMainFormParts& Parts() const { return PartsView; }

  // Edit and view action states.
  void UpdateEditActions();
  void TreeFocused(QTreeWidget* tree);
  void UpdateViewActions();

  // The right-click menu of the tool bars: the entries of View > Toolbars.
  QMenu* createPopupMenu() override;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void FormCreate();
  void FormDestroy();
  // Cuts every way into the window and its parts from outside them: the engine's handlers, the
  // widgets' signals, event filters and callbacks, the login manager's callbacks, the running
  // look-ups. The window is going; nothing from here on may reach it.
  void DetachAll();
  void BuildLayout();
  void BuildBars();
  void BuildGroupPanel();
  void BuildConsole(const QFont& font);
  void BuildInputPanel();
  void BuildStatusBar();
  void BuildMenus();
  void BuildStandardBar();
  void BuildEditBar();
  // The parts that need the widgets, in the order the parts view lists them (up to the away
  // wiring, which follows the chatting parts' own wiring).
  void MakeParts();
  std::unique_ptr<TChatPresenter> MakePresenter();
  void WireActions();
  void WireEditActions();
  void WireViewActions();
  void WireInput();
  void WireCompletion();
  void WireLogins();
  TSettingsHooks SettingsHooks();
  void DockTopLevelChanged(bool floating);
  bool InputEditEvent(QEvent* e);
  // The colour and emoticon drop-downs and Insert Reference: only while the
  // input line has the focus.
  void SetInputToolsEnabled(bool enabled);

  // TConnectionLifecycle::TEngine
  void Connect() override;
  void Disconnect() override;
  void Login2(const QString& charName) override;
  bool IsDisconnected() const override;
  QString DimensionName() const override;
  bool HasCharacter(const QString& charName) const override;

  // TConnectionLifecycle::TView
  void SetConnectionActions(bool connected) override;
  void DisableChatControls() override;
  void EnableChatControls() override;
  void ClearGroupNodes() override;
  void ClearBuddyNodes() override;
  void SetCaption(const QString& caption) override;
  void SetStatusPanels(const QString& character, const QString& dimension) override;
  void RecordLogin() override;
  bool SelectCharacter(QString& charName) override;
  void LoadMutedChannels(const QString& charName) override;
  void SetLastCharacter(const QString& charName) override;
  void LoadIgnoreList(const QString& charName) override;
  void MarkActivity() override;
  bool IsAway() const override;

  // TConnectionLifecycle::TCursor
  void SetBusy(bool busy) override;

  TOptions Options;
  TPrompt& Prompt;
  TSettings UserSettings;
  // Counts activations and deactivations, so that a deactivation checked later knows whether
  // the window came back meanwhile.
  int ActivationChanges = 0;
  bool StartupPending = true;
  bool Destroyed = false;
  int LastDockedHeight = 0;
  // The controls are Qt children of the window, deleted after every member below.
  TMainWidgets Widgets;

  // The parts, destroyed in the reverse of the order declared (they are made in the constructor,
  // in the order the parts view lists them). The engine goes last: every other part holds a
  // reference to it. DetachAll has cut the engine's handlers and the widgets' callbacks before
  // any part goes, so the order of the rest matters only where a destructor reaches another
  // part: the away wiring's reaches the presenter and the chatting parts, so it goes before
  // them. The presenter keeps the chatting parts' group tree as its group panel but does not
  // touch it when destroyed; the log writer reports to the presenter until the logs are stopped
  // in FormDestroy and writes nothing when destroyed.
  std::unique_ptr<TVeyraChat> Chat;
  std::unique_ptr<TMainActions> MainActions;
  TMainFormParts PartsView;
  std::unique_ptr<TChatLogWriter> LogWriter;
  std::unique_ptr<TChatPresenter> ChatPresenter;
  std::unique_ptr<TLoginManager> Logins;
  std::unique_ptr<TConnectionLifecycle> ConnLifecycle;
  std::unique_ptr<TChatWiring> Wiring;
  std::unique_ptr<TAwayWiring> Away;
  std::unique_ptr<TMainOptionsHost> OptionsHost;
  std::unique_ptr<TEngineRouter> Router;
  std::unique_ptr<TRecentNames> RecentNames;
  std::unique_ptr<TCompletionSource> Completion;
  TFormSaver* PlacementSaver = nullptr;
};

} // namespace tessra
