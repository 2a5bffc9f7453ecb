#pragma once
// The window manager draws a window's caption in its title bar beside the
// window's icon and buttons, and cuts a caption wider than what is left
// ("Qu…ax"). These keep the whole caption readable.

#include <QString>

class QWidget;

namespace core {

// The width a window needs for its whole caption and the title bar's icon
// and buttons.
int CaptionWidth(const QString &caption);

// Keeps W at least CaptionWidth of its caption wide: now, when it is shown
// and whenever the caption changes.
void KeepCaptionVisible(QWidget *w);

}  // namespace core
