"""What every program test under wine takes from ctest, and the harnesses it uses: the e2e
tier's desktop pieces and the fake loader's hook client."""

import argparse
import contextlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
for folder in (os.path.join(here, "..", "..", "e2e", "harness"),
               os.path.join(here, "..", "webview_fake")):
    sys.path.insert(0, os.path.abspath(folder))

from desktop import Desktop  # noqa: E402
from fake_hooks import FakeWebView  # noqa: E402
from wine_programs import WinePrefix  # noqa: E402

from windows_quorvane import JunkFixture, WindowsQuorvane  # noqa: E402


def parse(test_name):
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the cross-built quorvane.exe")
    parser.add_argument("--loader", required=True, help="the WebView2Loader.dll to put beside it")
    parser.add_argument("--launcher", required=True, help="run_with_environment.exe")
    parser.add_argument("--stand-in", required=True, help="the program that stands in for powershell")
    parser.add_argument("--prefix", required=True, help="the wine prefix of these tests")
    parser.add_argument("--work", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--case", help="the case of a test that has several")
    arguments = parser.parse_args()
    folder = test_name if arguments.case is None else f"{test_name}.{arguments.case}"
    arguments.work = os.path.join(arguments.work, folder)
    os.makedirs(arguments.work, exist_ok=True)
    arguments.wine = WinePrefix(arguments.prefix, os.environ["WINE64"], os.environ["WINESERVER"])
    return arguments


@contextlib.contextmanager
def program_on_fixture(args, fixture_name, fake, **desktop_options):
    """quorvane.exe against the fake loader `fake`, on a desktop of its own, its junk run on a
    fixture of its own: gives the fixture, the desktop and the running program, all of them
    ended when the block ends."""
    with JunkFixture(args.prefix, fixture_name, args.stand_in) as fixture, \
            Desktop(args.work, **desktop_options) as desktop, \
            WindowsQuorvane(args.wine, args.work, args.program, args.loader, args.launcher,
                            desktop, fixture.settings(), fake.env()) as app:
        yield fixture, desktop, app


def run_fake_case(run, test_name, cases):
    """One case of a table that maps --case to how the fake starts the web view and what the
    test then checks of the program, check(run, fake, app)."""
    args = parse(test_name)
    start_options, check = cases[args.case]
    fake = FakeWebView(os.path.join(args.work, "hooks"))
    fake.start_with(**start_options)
    with program_on_fixture(args, f"{test_name}.{args.case}", fake) as (_, _, app):
        check(run, fake, app)
