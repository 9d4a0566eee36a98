/*
 * Connects the away system to the main window's parts. The constructor gives the away system
 * callbacks into the status bar, the console, the input line and the tell path. It also hooks the
 * presenter and the send path so that private messages and sent messages reach it, and it watches
 * the input line for key presses. Unwire undoes each hook and stops the away timer.
 * ShowAwayMessages creates the viewer lazily and feeds it the console's settings and link actions.
 */
#include "app/AwayWiring.h"

#include <QEvent>
#include <QLabel>

#include "app/ChatPresenter.h"
#include "app/ChatWiring.h"
#include "app/InputLine.h"
#include "app/MainActions.h"
#include "app/MainForm.h"
#include "app/MainWidgets.h"
#include "console/ChatConsole.h"
#include "engine/VeyraChat.h"
#include "references/LinkDispatcher.h"
#include "settings/ColorCode.h"

namespace tessra {

TAwayWiring::TAwayWiring(const TMainFormParts& parts)
    : Parts(parts), Away(parts.Settings, Ticks, parts.Prompt, &parts.Form) {
  // These lambdas read Parts when they are called, so they always see the current character and
  // login state.
  Away.CurrentChar = [this] { return Parts.Lifecycle->CurrentChar; };
  Away.IsLoggedIn = [this] { return Parts.Chat.State() == TChatState::csLoggedIn; };
  Away.SetStatusText = [this](const QString& text) {
    Parts.Widgets.StatusPanels[0]->setText(text);
  };
  Away.AddSystemLine = [this](const QString& text) { Parts.Form.AddSystemLine(text); };
  Away.ClearInput = [this] { Parts.Widgets.InputEdit->clear(); };
  Away.SendTell = [this](const QString& name, const QString& text) {
    Parts.Chatting->SendTellTo(name, text);
  };
  Away.ShowAwayMessages = [this] { ShowAwayMessages(); };
  // Any change in the away state refreshes the captions and enabled states of both actions.
  Away.OnChange = [this](TAwaySystem&) { UpdateActions(); };

  TChatPresenter& presenter = *Parts.Presenter;
  presenter.IsAway = [this] { return Away.IsAway(); };
  presenter.OnAwayPrivateMessage = [this](TChatPresenter&, const QString& name,
                                          const TBytes& message, const TBlob* blob) {
    Away.AwayPrivateMessage(name, message, blob);
  };
  Parts.Chatting->OnMessageSent = [this](bool tell) { Away.MessageSent(tell); };

  TMainActions& a = Parts.Actions;
  connect(a.AwayAction, &QAction::triggered, this,
          [this] { Away.SetAway(QStringLiteral("/away")); });
  connect(a.AwayMessagesAction, &QAction::triggered, this, [this] { ShowAwayMessages(); });
  Parts.Widgets.InputEdit->installEventFilter(this);
  // Sets the actions' initial state before the first change arrives.
  UpdateActions();
}

TAwayWiring::~TAwayWiring() {
  // The presenter, chatting and viewer callbacks all capture this object, so they are cleared
  // before it goes.
  Unwire();
}

void TAwayWiring::Unwire() {
  Parts.Widgets.InputEdit->removeEventFilter(this);
  Parts.Presenter->IsAway = nullptr;
  Parts.Presenter->OnAwayPrivateMessage = nullptr;
  Parts.Chatting->OnMessageSent = nullptr;
  // Stopped so that the timer cannot fire into a window that is going away.
  Away.AwayTimer().stop();
  // The QPointer is null once the viewer has been destroyed, so a viewer that is already gone is
  // skipped.
  if (MessagesForm) {
    MessagesForm->OnClearMessages = nullptr;
    MessagesForm->PageSettings = nullptr;
    MessagesForm->QueryChar = nullptr;
    MessagesForm->close();
  }
}

bool TAwayWiring::eventFilter(QObject* watched, QEvent* event) {
  // Typing in the input line counts as activity, so nobody is set away while writing.
  if (watched == Parts.Widgets.InputEdit && event->type() == QEvent::KeyPress) {
    Away.MarkActivity();
  }
  // The base result is returned, so the key press still reaches the input line.
  return QObject::eventFilter(watched, event);
}

void TAwayWiring::UpdateActions() {
  Away.UpdateActions(Parts.Actions.AwayAction, Parts.Actions.AwayMessagesAction);
}

void TAwayWiring::ShowAwayMessages() {
  if (!MessagesForm) {
    TAwayMessagesForm::TOptions options;
    options.Registry = Parts.Registry;
    MessagesForm =
        new TAwayMessagesForm(Away.Store(), Parts.Chatting->Urls(), options, &Parts.Form);
    TAwayMessagesForm& viewer = *MessagesForm;
    viewer.OnClearMessages = [this](TAwayMessagesForm&) { Away.ClearMessages(); };
    // Called on every page build, so the console's current colour and the current timestamp
    // settings apply.
    viewer.PageSettings = [this] {
      TAwayPageSettings settings;
      const TSettings& s = Parts.Settings;
      settings.BackgroundColor = Parts.Widgets.OutputMemo->Color();
      settings.TimestampFormat = s.TimestampFormat;
      settings.TimestampColor = ResolveColorCode(s.TimestampColor, Parts.Form.palette());
      return settings;
    };
    viewer.QueryChar = [this](const QString& name) {
      // The viewer stays on top; the main window comes forward so the user can type.
      Parts.Form.activateWindow();
      Parts.Chatting->Target().QueryChar(name);
    };
    // The console's handlers are copied once, when the viewer is created.
    const TLinkActions& console = Parts.Chatting->Links().Actions;
    viewer.ReferenceActions().ShowReference = console.ShowReference;
    viewer.ReferenceActions().ShowMessage = console.ShowMessage;
    viewer.ItemDb() = [this] { return Parts.Settings.ItemDb; };
  }
  // The sender list is rebuilt on every show, so senders added since the last show appear.
  MessagesForm->RefreshList();
  MessagesForm->show();
  MessagesForm->raise();
  MessagesForm->activateWindow();
}

} // namespace tessra
