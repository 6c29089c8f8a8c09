#pragma once
// The two directory windows as the program holds them: each switches to the other, the enterprise window
// reaches the exit protocol's flags through the private persons window, and both answer whether the session
// may end.

namespace dirdesk {

class TForm1;
class TForm2;

void pairWindows(TForm1& form1, TForm2& form2);

// The question of a log-off or shutdown goes to both close queries; it may end only when both allow.
bool sessionMayEnd(TForm1& form1, TForm2& form2);

} // namespace dirdesk
