"""quorvane.exe with the WebView2 runtime's settings in its user's environment, which any
program of that user can set while the program runs elevated: none of them reaches the loader.
With the SDK package's real loader, a runtime folder named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
(in capitals, or in any other case) holds a library of our own where the runtime's DLL would be:
it is never loaded, and the program ends with status 101 as it does where no runtime is
installed. With the fake loader, every variable the SDK names is gone from the environment both
when the loader is loaded and when it is asked for the environment. One case a run (--case)."""

import os
import shutil

import common
from desktop import Desktop
from fake_hooks import FakeWebView, windows_path
from steps import main
from windows_quorvane import WindowsQuorvane

NAME = "runtime_environment"
PLANTED_NAME = "EmbeddedBrowserWebView.dll"
# Every variable WebView2.idl names, and one the loader reads besides, each with a value that
# would matter: another runtime, another profile, a debugging port open to every local program.
SETTINGS = {
    "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": "C:\\elsewhere",
    "WEBVIEW2_USER_DATA_FOLDER": "C:\\elsewhere\\profile",
    "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS": "--remote-debugging-port=9222",
    "WEBVIEW2_CHANNEL_SEARCH_KIND": "1",
    "WEBVIEW2_RELEASE_CHANNELS": "1,2,3",
    "WEBVIEW2_WAIT_FOR_SCRIPT_DEBUGGER": "1",
    "WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER": "quorvane",
    "COREWEBVIEW2_MAX_INSTANCES": "0",
}


def planted_runtime(work, stand_in):
    """A runtime folder of the test's own, its runtime DLL our planted library (built beside
    the fake loader); gives the folder and the path of the mark the library leaves."""
    built = os.path.join(os.path.dirname(os.path.dirname(stand_in)), "webview_fake",
                         "planted_runtime", PLANTED_NAME)
    root = os.path.join(work, "planted")
    shutil.rmtree(root, ignore_errors=True)
    library_folder = os.path.join(root, "EBWebView", "x64")
    os.makedirs(library_folder)
    shutil.copyfile(built, os.path.join(library_folder, PLANTED_NAME))
    return root, os.path.join(library_folder, PLANTED_NAME + ".loaded")


def runtime_not_loaded(variable_name):
    def check(run, args):
        root, mark = planted_runtime(args.work, args.stand_in)
        arguments = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"
        settings = [f"{variable_name}={windows_path(root)}", f"{arguments}={SETTINGS[arguments]}"]
        with Desktop(args.work) as desktop, \
                WindowsQuorvane(args.wine, args.work, args.program, args.loader, args.launcher,
                                desktop, settings) as app:
            run.step(f"with {variable_name} naming a planted runtime, the program ends with 101")
            status = app.wait(90)
            output = app.output()
            run.check(status == 101, f"exit status {status}, wanted 101: {output[-2000:]}")

            run.step("the planted library was never loaded")
            run.check(not os.path.exists(mark),
                      f"the planted runtime DLL ran in the program: {mark} was made")

            run.step("the report is the one of a machine without a runtime")
            run.check("runtime is not installed" in output.lower() and "80070002" in output,
                      f"the diagnostic does not name the missing runtime: {output[-2000:]}")
    return check


def fake_loader_sees_none(run, args):
    fake = FakeWebView(os.path.join(args.work, "hooks"))
    # Some names in another case: the environment's names are matched regardless of case.
    settings = [f"{name if at % 2 else name.title()}={value}"
                for at, (name, value) in enumerate(SETTINGS.items())]
    with Desktop(args.work) as desktop, \
            WindowsQuorvane(args.wine, args.work, args.program, args.loader, args.launcher,
                            desktop, settings, fake.env()) as app:
        run.step("the program asks the loader for the environment")
        requested = fake.wait_for_event("environment_requested", 90, app.check_running)

        run.step("no runtime setting was in the environment when the loader was loaded")
        run.check(requested["runtime_settings_at_load"] == [],
                  f"the loader was loaded with {requested['runtime_settings_at_load']}")

        run.step("nor when it was asked for the environment")
        run.check(requested["runtime_settings_at_call"] == [],
                  f"the loader was asked with {requested['runtime_settings_at_call']}")
        run.check(requested.get("browser_folder") is None, f"{requested}")
        run.check("com.brenvik.quorvane" in (requested["user_data_folder"] or ""),
                  f"user data folder {requested['user_data_folder']}")

        run.step("the program goes on to open its page")
        fake.wait_for_event("navigation", 60, app.check_running, initiator="host")


CASES = {
    "planted_runtime": runtime_not_loaded("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"),
    "planted_runtime_any_case": runtime_not_loaded("WebView2_Browser_Executable_Folder"),
    "fake_loader_sees_none": fake_loader_sees_none,
}


def body_of_test(run):
    args = common.parse(NAME)
    CASES[args.case](run, args)


if __name__ == "__main__":
    main(NAME, 150, body_of_test)
