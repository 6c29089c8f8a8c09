/*
 * Decides when the notice appears and when it goes, with the tick counter kept by the caller.
 */
#include "present/NoticeRule.h"

namespace dirdesk {

bool noticeShownFor(const QString& countText)
{
    return countText == u"0";
}

bool noticeTick(qint32& ticks, bool noticeVisible)
{
    ++ticks;
    // From 0, ten ticks pass and the 11th hides the notice; ticks counted while it was hidden
    // shorten that time unless the caller resets them.
    if (ticks > 10 && noticeVisible) {
        ticks = 0;
        return true;
    }
    return false;
}

} // namespace dirdesk
