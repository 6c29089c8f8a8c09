#pragma once
// What the update server says is outside text: it is decoded with care and cleaned before it may reach a
// message box or anything else a person or a file gets to see.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace dirdesk {

// One line of a reply: UTF-8 when it is valid UTF-8, else Windows-1251, the code page of the servers the desk
// was written for.
QString decodeFtpLine(QByteArrayView line);

// A reply text as it may be shown: control characters and invisible format characters (bidirectional
// overrides, zero-width characters) removed, a tab shown as a blank, the line breaks between lines kept, and
// every occurrence of the password replaced by "***", also where control characters had split it.
QString ftpTextToShow(QStringView text, QStringView password);

} // namespace dirdesk
