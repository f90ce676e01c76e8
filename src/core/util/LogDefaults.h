#pragma once

// The application's logging defaults. A release build logs info and above;
// debug output, which names message IDs and link events, is switched on
// through QT_LOGGING_RULES (for example "quonda.link.*.debug=true"), which
// takes precedence over these defaults. No category logs a frame body or a
// secret at any level.
namespace LogDefaults {
void apply();
}
