"""quorvane.exe against the fake WebView2 loader, in one run: the window "Quorvane" at its
logical size with its icon; the page and its two companions served from memory through the
filter, any other path answered as the page server says (with the page); navigations elsewhere cancelled and
new windows denied; clean_junk_files and optimize_ram answered from the local page, with the
fixture junk folders emptied (the system's Windows folders, not the user's WINDIR, and the system's
PowerShell, not one on PATH); messages from another origin, a look-alike host, without or with
a wrong key, malformed or holding a NUL run nothing; closing hides; a left click on the tray
icon shows and focuses the window; "Exit Quorvane" ends the process with status 0 and removes
the icon."""

import os
import re

import common
from desktop import Desktop
from fake_hooks import CONTEXT_SCRIPT, CONTEXT_STYLESHEET, FakeWebView, body, header
from icon_file import check_icon
from page_bridge import PAGE, PAGE_ORIGIN, PageBridge, answers, bridge_key
from wine_desktop import WineQuorvaneDesktop
from steps import main, wait_until
from windows_quorvane import JunkFixture, WindowsQuorvane

NAME = "program_with_fake"
# Byte for byte as the program writes them (U+09DF, never U+09AF U+09BC): copy, do not retype.
JUNK_ANSWER = "সফলভাবে {} টি জাঙ্ক ফাইল/ফোল্ডার ক্লিন করা হয়েছে! (স্কিপ: {})"
RAM_ANSWER = re.compile(r"সফলভাবে (\d+) টি প্রসেস থেকে অব্যবহৃত মেমোরি \(RAM\) রিলিজ করা হয়েছে!")
RECYCLE_BIN_ARGUMENTS = ["-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                         "Clear-RecycleBin -Force -ErrorAction SilentlyContinue"]
ASSETS = [("index.html", "text/html", None), ("style.css", "text/css", CONTEXT_STYLESHEET),
          ("script.js", "text/javascript", CONTEXT_SCRIPT)]


def check_served(run, response, source_file, mime_type):
    run.check(response["status"] == 200, f"status {response['status']}")
    run.check(header(response, "Content-Type") == [mime_type],
              f"Content-Type {header(response, 'Content-Type')}, wanted {mime_type}")
    run.check(header(response, "Access-Control-Allow-Origin") == [PAGE_ORIGIN],
              f"{response['headers']}")
    # The program sets no content policy, so the page server adds no policy header.
    run.check(header(response, "Content-Security-Policy") == [], f"{response['headers']}")
    with open(source_file, "rb") as source:
        run.check(body(response) == source.read(), f"the body differs from {source_file}")


def body_of_test(run):
    args = common.parse(NAME)
    fake = FakeWebView(os.path.join(args.work, "hooks"))
    with JunkFixture(args.prefix, NAME, args.stand_in) as fixture:
        junk_count = fixture.fill()
        run_program(run, args, fake, fixture, junk_count)


def run_program(run, args, fake, fixture, junk_count):
    junk_before = fixture.left()
    user_windows_before = fixture.in_user_windows()

    with Desktop(args.work) as desktop, \
            WindowsQuorvane(args.wine, args.work, args.program, args.loader, args.launcher,
                            desktop, fixture.settings(), fake.env()) as app:
        screen = WineQuorvaneDesktop(desktop, args.work)
        alive = app.check_running

        run.step('a window titled "Quorvane" at 800 x 600 logical pixels, with its icon')
        window = screen.wait_for_main_window(app, 90)
        screen.wait_viewable(window, True, 30)
        size = desktop.geometry(window)[2:]
        run.check(size == (800, 600), f"the window is {size[0]} x {size[1]}")
        check_icon(run, desktop, window, os.path.join(args.source, "native", "icons", "icon.ico"))

        run.step("the start scripts complete before the page is opened from memory")
        nav = fake.wait_for_event("navigation", 60, alive, initiator="host")
        run.check(nav["uri"] == PAGE and not nav["cancelled"], f"first navigation {nav}")
        run.check(nav["scripts_added"] >= 3 and nav["scripts_completed"] == nav["scripts_added"],
                  f"navigated before the start scripts completed: {nav}")
        run.check(nav["filtered"] and nav["response"] is not None, f"page not served: {nav}")
        check_served(run, nav["response"], os.path.join(args.source, "ui", "index.html"),
                     "text/html")
        key = bridge_key(fake)
        run.check(key is not None, "no start script carries a bridge key")

        run.step("the controller fills the window; the built-in extras are off")
        state = fake.state(check=alive)
        run.check(state["bounds"] == [0, 0, 800, 600] and state["visible"], f"{state}")
        settings = state["webview"]["settings"]
        for name in ("AreDefaultContextMenusEnabled", "AreDevToolsEnabled", "IsStatusBarEnabled",
                     "AreHostObjectsAllowed"):
            run.check(settings[name] is False, f"{name} is left on: {settings}")
        run.check(settings["IsWebMessageEnabled"] and settings["IsScriptEnabled"], f"{settings}")
        environment = fake.events("environment_requested")[0]
        run.check(environment["apartment"] == "single-threaded", f"{environment}")
        run.check("com.brenvik.quorvane" in (environment["user_data_folder"] or ""),
                  f"user data folder {environment['user_data_folder']}")
        controller = fake.events("controller_requested")[0]
        run.check(controller.get("in_private") is True, f"not in private mode: {controller}")

        run.step("style.css and script.js are served; another path as the page server says")
        for name, mime_type, context in ASSETS[1:]:
            answer = fake.request(f"{PAGE_ORIGIN}/{name}", context, check=alive)
            run.check(answer["filtered"], f"{name} bypassed the filter")
            check_served(run, answer["response"], os.path.join(args.source, "ui", name),
                         mime_type)
        # A path the page server finds nothing for falls back to the page itself.
        other = fake.request(f"{PAGE_ORIGIN}/secrets.txt", check=alive)
        run.check(other["filtered"], "another path bypassed the filter")
        check_served(run, other["response"], os.path.join(args.source, "ui", "index.html"),
                     "text/html")

        run.step("navigations elsewhere, in the page or a frame, are cancelled; new windows denied")
        for uri in ("https://example.com/", "http://quorvane.localhost.example.com/index.html",
                    "file:///C:/windows/win.ini"):
            nav = fake.page_navigation(uri, check=alive)
            run.check(nav["cancelled"], f"the navigation to {uri} went on")
        run.check(not fake.page_navigation(PAGE, check=alive)["cancelled"],
                  "the navigation to the page itself was cancelled")
        frame = fake.answer(fake.command("frame_navigate", "https://example.com/"), check=alive)
        run.check(frame["cancelled"], f"a frame went to another origin: {frame}")
        popup = fake.answer(fake.command("new_window", "https://example.com/"), check=alive)
        run.check(popup["handled"] and not popup["new_window_given"], f"new window {popup}")

        run.step("messages from elsewhere, without the key or malformed run nothing")
        bridge = PageBridge(fake, key, alive)
        foreign = [bridge.call("clean_junk_files", source=source) for source in
                   ("https://example.com/index.html",
                    "http://quorvane.localhost.example.com/index.html",
                    "https://quorvane.localhost.evil/index.html",
                    "http://quorvane.localhost@evil.example/index.html")]
        keyless_id, keyless = bridge.message("clean_junk_files")
        keyless = keyless.replace(f', "key": "{key}"', "")
        bridge.post(keyless)
        wrong_key = bridge.call("clean_junk_files", key="0" * 64)
        bridge.post("{not json")
        bridge.post('{"cmd": "clean_junk_files"}')
        _, as_object = bridge.message("clean_junk_files")
        bridge.post(as_object, as_string=False)  # an object, not the string the bridge sends
        # A whole message, then a NUL and more: refused as a whole, the part before it never run.
        nul_id, before_nul = bridge.message("clean_junk_files")
        bridge.post(before_nul + "\0}")
        # With the key and both ids, a call that cannot be made is refused, not left pending.
        malformed, text = bridge.message("clean_junk_files", payload=[])
        bridge.post(text)
        malformed_wrong_key, text = bridge.message("clean_junk_files", key="0" * 64, payload=[])
        bridge.post(text)
        sentinel = bridge.call("no_such_command")
        kind, answer = bridge.wait_answer(sentinel)
        run.check((kind, answer) == ("reject", "Command no_such_command not found"),
                  f"an unknown command was answered {kind} {answer!r}")
        kind, answer = bridge.wait_answer(malformed)
        run.check((kind, answer) == ("reject", "message arguments are not an object"),
                  f"arguments that are no object were answered {kind} {answer!r}")
        answered = answers(fake)
        for callback in foreign:
            got = answered.get(callback)
            run.check(got is None or got[0] == "reject",
                      f"a foreign page's call was answered {got}")
        for callback in (keyless_id, wrong_key, malformed_wrong_key):
            run.check(callback not in answered, "a call without the right key was answered")
        run.check(nul_id not in answered,
                  f"a message holding a NUL was answered {answered.get(nul_id)}")
        run.check(fixture.left() == junk_before, f"junk was removed: {fixture.left()}")
        run.check(fixture.powershell_arguments() is None, "powershell ran")

        run.step("clean_junk_files from the page empties the fixture and answers in Bengali")
        kind, answer = bridge.wait_answer(bridge.call("clean_junk_files"))
        run.check((kind, answer) == ("resolve", JUNK_ANSWER.format(junk_count, 0)),
                  f"answered {kind} {answer!r}")
        run.check(fixture.left() == [], f"left in the junk folders: {fixture.left()}")
        run.check(all(os.path.isdir(folder) for folder in fixture.junk_folders),
                  "a junk folder itself was removed")
        run.check(fixture.powershell_call() == [fixture.SYSTEM_POWERSHELL,
                                                *RECYCLE_BIN_ARGUMENTS],
                  f"powershell ran as {fixture.powershell_call()}")
        run.check(fixture.in_user_windows() == user_windows_before,
                  "the user's WINDIR was cleaned")

        run.step("optimize_ram from the page answers with its count")
        kind, answer = bridge.wait_answer(bridge.call("optimize_ram"))
        match = RAM_ANSWER.fullmatch(answer) if isinstance(answer, str) else None
        run.check(kind == "resolve" and match and int(match.group(1)) >= 1,
                  f"answered {kind} {answer!r}")
        run.check(not fake.events("wrong_thread"), "the fake was called from another thread")

        run.step("the title bar's close button hides the window; the process lives on")
        screen.wait_for_tray_icon(30)
        desktop.click(*screen.close_button(window))
        screen.wait_viewable(window, False)
        run.check(app.running(), "the process ended when its window was closed")
        run.check(screen.main_window() == window, "the window was destroyed, not hidden")
        run.check(screen.tray_icon() is not None, "the tray icon went away with the window")
        state = fake.state(check=alive)
        run.check(not state["visible"] and not state["closed"], f"the controller: {state}")

        run.step("a left click on the tray icon shows the window and gives it the focus")
        screen.click_tray(1)
        screen.wait_viewable(window, True)
        screen.wait_for_menu()
        screen.close_menu()
        wait_until(lambda: desktop.x("xdotool", "getactivewindow", check=False).strip()
                   == str(window), 10, "the window to have the focus")
        run.check(fake.state(check=alive)["visible"], "the controller stayed hidden")

        run.step('"Exit Quorvane" ends the process with status 0 and removes the icon')
        screen.choose_exit()
        status = app.wait(30)
        run.check(status == 0, f"exit status {status}, wanted 0")
        wait_until(lambda: not desktop.tray_icons(), 15, "the tray icon to go away")


if __name__ == "__main__":
    main(NAME, 300, body_of_test)
