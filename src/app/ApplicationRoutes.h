#pragma once

class Screen;

// Which screen class stands behind each screen the login screen opens.
namespace ApplicationRoutes {
// Sets the routes of every login screen; call once before the first one is made.
void install();
// The navigation root: the login screen.
Screen *makeLoginScreen();
} // namespace ApplicationRoutes
