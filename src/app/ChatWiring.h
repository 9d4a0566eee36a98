#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArrayView>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include "app/CommandProcessor.h"
#include "app/MainFormParts.h"
#include "app/MessageTarget.h"
#include "common/TickSource.h"
#include "engine/BlobList.h"
#include "references/ReferenceRequest.h"
#include "settings/IgnoreList.h"
#include "text/SafeUrl.h"

namespace tessra {

class TBlob;
class TFriendsTree;
class TGroupsTree;
class TInputEdit;
class TLinkDispatcher;
class TReferences;
class TVoicePlayer;
class TWhoisPresenter;
class TNewTextRefForm;
class TPopupMenus;
class TReferenceAttacher;
class TTextBlob;
class TReferenceViewerHost;
class TTreeIcons;
class TVeyraChat;

// The chatting parts of the main window and how they are tied to it: the buddy and group
// trees with their popup menus, the message target of the input line, the slash commands and
// the ignore list, the references of received messages and the console's link clicks. The
// window creates it once its widgets and engine exist and keeps it until it is destroyed; the
// engine's events reach it through the window's engine router.
class TChatWiring : public QObject,
                    private TMessageTarget::THost,
                    private TCommandProcessor::THost {
public:
  // The trees take over the parts' tree views. whoisHost as the window's options give it.
  TChatWiring(const TMainFormParts& parts, const QString& whoisHost);
  ~TChatWiring() override;
  TChatWiring(const TChatWiring&) = delete;
  TChatWiring& operator=(const TChatWiring&) = delete;

  // Ties the parts to the input line, the console, the presenter and the actions; run once the
  // window's presenter and lifecycle exist.
  void Wire();
  // Cuts what the console and the input line call, and abandons a running look-up (the window
  // is going).
  void Unwire();

  // Received text as console mark-up, with the window's settings and the reference steps.
  QString ReceivedToMarkup(QByteArrayView message, const TBlob* blob,
                           const std::optional<QColor>& color) const;

  TFriendsTree& Friends() const { return *FriendsPanel; }
  TGroupsTree& Groups() const { return *GroupsPanel; }
  TPopupMenus& Menus() const { return *PopupMenus; }
  TMessageTarget& Target() { return MessageTarget; }
  TCommandProcessor& Commands() { return CommandLine; }
  TIgnoreList& IgnoreList() const { return *Ignored; }
  // The blobs of received messages the console's reference links lead to, the reference steps
  // of received text and where a click on a console link goes.
  TBlobList& Blobs() { return BlobStore; }
  TReferences& References() const { return *ReferenceParsers; }
  TLinkDispatcher& Links() const { return *LinkDispatcher; }
  // The reference attached to the next message, the attach dialog and the icon view for it.
  TReferenceAttacher& Attachments() const { return *Attacher; }
  // Every address the console or a link opens passes through it.
  TSafeUrl& Urls() { return SafeUrls; }
  // The whois look-ups and their lines.
  TWhoisPresenter& WhoisLookups() const { return *WhoisPresenter; }
  // The reference viewer, made when the first reference is shown; null until then.
  TNewTextRefForm* ReferenceViewer() const { return Viewer.get(); }

  // The public groups the character has muted, read at login; the group tree saves them.
  void LoadMutedChannels(const QString& charName);
  // The link to the program outgoing messages start with when NewSignMessages is on.
  const QString& ClientTag() const { return ClientTagText; }

  // The ignore list file of a character, read at login and written at the end.
  void LoadIgnoreList(const QString& charName);
  void SaveIgnoreList();
  // Lists the ids of a loaded file whose names the engine has learnt since.
  void ResolveIgnoredIds();

  // A tell through the ordinary send path (composed, sent, echoed); the away reply uses it.
  void SendTellTo(const QString& name, const QString& text) { SendTell(name, text); }
  // Raised after each message was sent (tell true for a tell): it counts as activity.
  std::function<void(bool tell)> OnMessageSent;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void WireTrees();
  void WireMenus();
  void WireInput();
  void WireIgnoreActions();
  void WireReferences();
  void WireLinks();
  void WireConsole();
  TIgnoreFileSettings IgnoreFileSettings() const;
  QString BrowseIgnoreFolder(const QString& caption) const;
  void ShowReferenceText(const QString& text);
  // Sends one message with the attached reference as its blob; the attachment is released
  // afterwards, also when sending fails.
  void SendComposed(const QString& text,
                    const std::function<void(const QByteArray&, const TTextBlob*)>& send);

  // TMessageTarget::THost
  void SetTarget(const QString& caption) override;
  void FocusInput() override;
  bool HasPublicGroup(const QString& name) const override;
  bool HasPrivateGroup(const QString& name) const override;
  void ListenGroup(const QString& name) override;
  void SendTell(const QString& name, const QString& text) override;
  void SendPublic(const QString& groupName, const QString& text) override;
  void SendPrivate(const QString& groupName, const QString& text) override;
  void AddSystemLine(const QString& text) override;

  // TCommandProcessor::THost
  QString ReplaceLiterals(const QString& text) override;
  QString LastTellSender() const override;
  QString CurrentChar() const override;
  void AddFRiend(const QString& name, bool accepted) override;
  void RemoveFriend(const QString& name) override;
  void Query(const QString& name) override;
  bool QueryGroup(const QString& name) override;
  void Whois(const QString& name) override;
  void SetAway(const QString& line) override;
  void SetBack() override;
  void ClearConsole() override;
  void Ignore(const QString& name) override;
  void Unignore(const QString& name) override;

  const TMainFormParts& Parts;
  TVeyraChat& Chat;
  std::unique_ptr<TTreeIcons> Icons;
  std::unique_ptr<TFriendsTree> FriendsPanel;
  std::unique_ptr<TGroupsTree> GroupsPanel;
  std::unique_ptr<TPopupMenus> PopupMenus;
  int WheelRemainder = 0; // the part of a pixel the wheel turns so far have not scrolled
  TMessageTarget MessageTarget;
  TCommandProcessor CommandLine;
  std::unique_ptr<TIgnoreList::TNames> EngineNames;
  std::unique_ptr<TIgnoreList> Ignored;
  QStringList MutedChannelList;
  QString ClientTagText;
  TSteadyTickSource Ticks;
  TBlobList BlobStore;
  TSafeUrl SafeUrls;
  TReferenceRequest Request;
  std::unique_ptr<TVoicePlayer> Voice;
  std::unique_ptr<TReferences> ReferenceParsers;
  std::unique_ptr<TLinkDispatcher> LinkDispatcher;
  std::unique_ptr<TReferenceAttacher> Attacher;
  std::unique_ptr<TWhoisPresenter> WhoisPresenter;
  std::unique_ptr<TReferenceViewerHost> ViewerHost;
  // Goes first, before the parts its commands reach.
  std::unique_ptr<TNewTextRefForm> Viewer;
};

} // namespace tessra
