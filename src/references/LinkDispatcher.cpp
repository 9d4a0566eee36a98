/*
 * Turns a mouse release on a console link into one action. MouseUp drops invalid links and sends
 * left clicks to LeftClick and right clicks to RightClick, passing screen coordinates. Both
 * compare the link name against a fixed set of kinds. For a "reflink", ShowReference looks the key
 * up in the blob list: item blobs open a page on an item database site, and text blobs go to the
 * reference viewer. Every action is an optional callback in Actions, so an unset one is skipped.
 */
#include "references/LinkDispatcher.h"

#include "common/Trace.h"
#include "engine/BlobList.h"
#include "engine/VeyraBlob.h"
#include "text/ChatTextCodec.h"
#include "text/SafeUrl.h"

namespace tessra {

namespace {

bool Is(const QString& name, QLatin1String kind) {
  return name.compare(kind, Qt::CaseInsensitive) == 0;
}

} // namespace

void TLinkDispatcher::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers /*modifiers*/, int x,
                              int y, const TLinkInformation& link) {
  // A release outside any link, or with a button other than left or right, does nothing.
  if (!link.Valid) {
    return;
  }
  TraceApp(QStringLiteral("OutputMemoMouseUp: ") + link.Name + QLatin1Char(' ') + link.Params);
  if (button == Qt::LeftButton) {
    LeftClick(link.Name, link.Params);
  } else if (button == Qt::RightButton) {
    const QPoint local(x, y);
    // Without MapToGlobal the console coordinates are passed on unchanged.
    RightClick(link.Name, link.Params, Actions.MapToGlobal ? Actions.MapToGlobal(local) : local);
  }
}

void TLinkDispatcher::LeftClick(const QString& name, const QString& params) {
  if (Is(name, QLatin1String("charlink"))) {
    if (Actions.QueryChar) {
      Actions.QueryChar(params);
    }
  } else if (Is(name, QLatin1String("privcharlink"))) {
    if (Actions.QueryChar) {
      // Only the character part is queried; for example "Maelis,Wardens" queries "Maelis".
      Actions.QueryChar(SplitMemberParams(params).first);
    }
  } else if (Is(name, QLatin1String("publiclink"))) {
    if (Actions.QueryPublic) {
      Actions.QueryPublic(params);
    }
  } else if (Is(name, QLatin1String("privatelink"))) {
    if (Actions.QueryPrivate) {
      Actions.QueryPrivate(params);
    }
  } else if (Is(name, QLatin1String("charurl")) || Is(name, QLatin1String("guildurl"))) {
    // The URL opener decides what it will open; no action callback is involved.
    Urls.Open(params);
  } else if (Is(name, QLatin1String("reflink"))) {
    ShowReference(params);
  }
}

void TLinkDispatcher::RightClick(const QString& name, const QString& params,
                                 const QPoint& globalPos) {
  // Set only when a popup opener actually ran, so EndHover is not called for a right click that
  // opened nothing.
  bool opened = false;
  if (Is(name, QLatin1String("charlink"))) {
    if (Actions.ShowCharPopup) {
      Actions.ShowCharPopup(params, globalPos);
      opened = true;
    }
  } else if (Is(name, QLatin1String("privcharlink"))) {
    // The group is set even when ShowPrivCharPopup is unset, because that setter has its own
    // check.
    const auto [charName, groupName] = SplitMemberParams(params);
    if (Actions.SetPopupCharGroup) {
      Actions.SetPopupCharGroup(groupName);
    }
    if (Actions.ShowPrivCharPopup) {
      Actions.ShowPrivCharPopup(charName, globalPos);
      opened = true;
    }
  } else if (Is(name, QLatin1String("publiclink"))) {
    if (Actions.ShowPublicPopup) {
      Actions.ShowPublicPopup(params, globalPos);
      opened = true;
    }
  } else if (Is(name, QLatin1String("privatelink"))) {
    if (Actions.ShowPrivatePopup) {
      Actions.ShowPrivatePopup(params, globalPos);
      opened = true;
    }
  }
  // The openers return only after their menu has closed, so the hover ends after the menu.
  if (opened && Actions.EndHover) {
    Actions.EndHover();
  }
}

void TLinkDispatcher::ShowReference(const QString& key) {
  const TBlob* blob = Blobs.Find(key);
  if (blob == nullptr) {
    return; // dropped from the list since the line was shown
  }
  // Item blobs are checked first; a blob that is neither kind reaches ShowMessage, if it is set.
  if (const auto* item = dynamic_cast<const TItemBlob*>(blob)) {
    ShowItemReference(*item);
  } else if (const auto* text = dynamic_cast<const TTextBlob*>(blob)) {
    ShowTextReference(*text);
  } else if (Actions.ShowMessage) {
    Actions.ShowMessage(QStringLiteral("Unknown"));
  }
}

void TLinkDispatcher::ShowItemReference(const TItemBlob& blob) {
  // An unset ItemDb gives an empty name, which chooses the first site.
  Urls.Open(ItemReferenceUrl(blob, ItemDb ? ItemDb() : QString()));
}

void TLinkDispatcher::ShowTextReference(const TTextBlob& blob) {
  QString text = DecodeChatBytes(blob.Text);
  // Tabs become single spaces; other characters of the decoded text are left as they are.
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  if (Actions.ShowReference) {
    Actions.ShowReference(text);
  }
}

QUrl TLinkDispatcher::ItemReferenceUrl(const TItemBlob& blob, const QString& itemDb) {
  const QString low = QString::number(blob.LowID);
  const QString ql = QString::number(blob.QL);
  // For example LowID 1234, QL 50 and itemDb "Tarvik" give kSecondItemSite +
  // "/veyra/db.php?id=1234&ql=50". The first site's form also carries HiID.
  if (itemDb.compare(QLatin1String("tarvik"), Qt::CaseInsensitive) == 0) {
    return QUrl(QLatin1String(kSecondItemSite) + QStringLiteral("/veyra/db.php?id=") + low +
                QStringLiteral("&ql=") + ql);
  }
  return QUrl(QLatin1String(kFirstItemSite) + QStringLiteral("/showitem.asp?LowID=") + low +
              QStringLiteral("&HiID=") + QString::number(blob.HiID) + QStringLiteral("&QL=") + ql);
}

std::pair<QString, QString> TLinkDispatcher::SplitMemberParams(const QString& params) {
  const QStringList items = params.split(QLatin1Char(','));
  // QStringList::value returns an empty string when the index is out of range. So
  // "Maelis,Wardens,x" gives ("Maelis", "Wardens"), "Maelis" gives ("Maelis", ""), and "" gives
  // ("", "").
  return {items.value(0), items.value(1)};
}

} // namespace tessra
