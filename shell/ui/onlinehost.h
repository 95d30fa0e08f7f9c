#pragma once
// The application as the online services see it (online/ui/onlineservices.h):
// the main window, the settings, the start page's window and the frame's
// commands.

#include <memory>

class IOnlineHost;

std::unique_ptr<IOnlineHost> makeOnlineHost();
