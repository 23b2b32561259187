// WebView2.h includes <EventToken.h>; mingw-w64 ships the same header as <eventtoken.h> only.
#pragma once

#include <eventtoken.h>
