#pragma once
// The "Информации нет" notice's rules: a search shows it for a count of "0", and the window's one-second
// timer hides a visible notice on the 11th tick after the counter was last set to 0.

#include <QString>
#include <QtGlobal>

namespace dirdesk {

// Whether a search that ends with this count box text shows the notice.
bool noticeShownFor(const QString& countText);

// One tick of the notice timer: counts it, and says whether the visible notice must be hidden now (the
// counter then starts again from 0). A hidden notice leaves the counter growing.
bool noticeTick(qint32& ticks, bool noticeVisible);

} // namespace dirdesk
