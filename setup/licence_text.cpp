/*
 * Holds the licence agreement as a single raw string literal, which the wizard's licence page
 * shows read-only. The text is only data, and no code parses it or depends on its wording.
 */
#include "setup/licence_text.h"

namespace gleam::setup {

// A raw string keeps the quotes and paragraph breaks as written. The text begins right after the
// opening parenthesis with no leading newline, blank lines separate the sections, and it ends with
// one newline before the closing delimiter. Its two acceptance choices quote the texts of the
// licence page's radio buttons, so changing those texts means editing them here as well. The
// wizard reads the text with QString::fromUtf8.
const char* const kLicenceText = R"(TARNWELL GLEAMCAST CONVERTER 3.1
END-USER LICENCE AGREEMENT

Please read this agreement carefully before installing or using Tarnwell Gleamcast Converter ("the Software"). By choosing "I accept the agreement" and installing the Software you agree to be bound by its terms. If you do not agree, choose "I don't accept the agreement" and leave Setup; nothing will be installed.

1. GRANT OF LICENCE
Tarnwell Software ("the Maker") grants you a non-exclusive, non-transferable licence to install and use the Software on any number of computers that you own or control, for personal or business purposes.

2. WHAT YOU MAY NOT DO
You may not sell, rent or lease the Software, remove or alter its copyright notices, or pass the Software on as part of another product without the Maker's written permission. You may not reverse engineer the Software except to the extent the law where you live expressly allows it.

3. YOUR FILES
The Software reads the movie files you open and writes pictures where you tell it to. You are responsible for having the right to convert the movies you use and for the pictures you make from them. The Software sends nothing about you or your files anywhere.

4. OWNERSHIP
The Software is licensed, not sold. The Maker keeps all rights, title and interest in the Software, its artwork and its documentation.

5. NO WARRANTY
The Software is provided "as is", without warranty of any kind, express or implied, including but not limited to fitness for a particular purpose. The whole risk as to the results and performance of the Software is with you.

6. LIMITATION OF LIABILITY
To the greatest extent the law allows, the Maker is not liable for any damages (including lost profits, lost data or business interruption) arising from the use of, or inability to use, the Software, even if the Maker was told such damages could occur.

7. TERMINATION
This licence ends automatically if you break any of its terms. You may end it at any time by removing the Software with its uninstaller.

8. GENERAL
This agreement is the whole agreement between you and the Maker about the Software. If any part of it is found unenforceable, the rest stays in force.

Copyright (c) Tarnwell Software. All rights reserved.
)";

}  // namespace gleam::setup
