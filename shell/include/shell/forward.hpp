#pragma once

// The shell's classes and records by name alone, for headers that only pass them on: a file
// that looks inside one includes that one's own header.
namespace shell {

struct AppContext;
struct CommandHandler;
struct CommandRequest;
class IconImage;
struct MenuChoice;
struct QuitRequest;
struct ReplyChannel;
struct SecuritySettings;
class ShellApp;
struct ShellBuilder;
struct ShellError;
struct ShellHandle;
class ShellRuntime;
class ShellTray;
class ShellWindow;
struct TrayMouseEvent;
struct TraySettings;
struct WebViewHandle;
struct WindowNotice;
struct WindowSettings;

}  // namespace shell
