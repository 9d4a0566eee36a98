#pragma once

namespace tessra {

class TAwayWiring;
class TChatLogWriter;
class TChatPresenter;
class TChatWiring;
class TConnectionLifecycle;
class TLoginManager;
class TMainActions;
class TMainForm;
class TMainOptionsHost;
class TPrompt;
class TRecentNames;
class TRegistry;
class TVeyraChat;
struct TMainWidgets;
struct TSettings;

// What the main window's parts reach of each other: the window owns every one of them and
// hands this view to the parts it makes, in place of letting them into its private members.
// The references are there from the start; the pointers are set as the window makes each part,
// in the order they are listed, and stay valid until the window is destroyed. A part reads only
// the ones made before it, or later, lazily, from its callbacks.
struct TMainFormParts {
  // The window itself: the parent of dialogs, its palette, and its public operations (console
  // lines, target caption, the error handler).
  TMainForm& Form;
  TPrompt& Prompt;
  // The settings store; null when the window runs without one.
  TRegistry* Registry = nullptr;
  TSettings& Settings;
  TMainWidgets& Widgets;
  TVeyraChat& Chat;
  TMainActions& Actions;

  TChatWiring* Chatting = nullptr;
  TChatLogWriter* LogWriter = nullptr;
  TChatPresenter* Presenter = nullptr;
  TLoginManager* Logins = nullptr;
  TConnectionLifecycle* Lifecycle = nullptr;
  TMainOptionsHost* OptionsHost = nullptr;
  TAwayWiring* Away = nullptr;
  // The characters seen active lately, for Tab completion; made with the window.
  TRecentNames* RecentNames = nullptr;
};

} // namespace tessra
