"""quorvane.exe beside the real WebView2Loader.dll of the SDK package, where no WebView2
runtime is installed (as under wine): the program ends with status 101 and a diagnostic that
names the missing runtime and the loader's HRESULT. The loader shipped beside the built
program is that same file, never the fake."""

import os

import common
from desktop import Desktop
from quorvane_desktop import QuorvaneDesktop
from steps import main
from windows_quorvane import WindowsQuorvane

NAME = "missing_runtime"


def body_of_test(run):
    args = common.parse(NAME)
    run.step("the shipped folder holds the package's loader, not the fake")
    shipped = os.path.join(os.path.dirname(args.program), "WebView2Loader.dll")
    with open(shipped, "rb") as beside, open(args.loader, "rb") as package:
        run.check(beside.read() == package.read(),
                  f"{shipped} is not the SDK package's WebView2Loader.dll")

    with Desktop(args.work) as desktop, \
            WindowsQuorvane(args.wine, args.work, args.program, args.loader, args.launcher,
                            desktop) as app:
        run.step("the program ends with status 101")
        status = app.wait(90)
        run.check(status == 101, f"exit status {status}, wanted 101: {app.output()[-2000:]}")

        run.step("its diagnostic names the missing runtime and the HRESULT")
        output = app.output()
        run.check("WebView2" in output and "runtime" in output.lower(),
                  f"the diagnostic does not name the WebView2 runtime: {output[-2000:]}")
        run.check("80070002" in output, f"the diagnostic lacks the HRESULT: {output[-2000:]}")
        run.check(QuorvaneDesktop(desktop, args.work).main_window() is None,
                  "a window was left on the screen")
        run.check(not desktop.tray_icons(), "a tray icon was left in the tray")


if __name__ == "__main__":
    main(NAME, 150, body_of_test)
