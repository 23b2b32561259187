#pragma once

// The WebView2 SDK header, restored from its package at build time.
#include <windows.h>

#include <WebView2.h>
