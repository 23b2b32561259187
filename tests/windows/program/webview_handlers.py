"""quorvane.exe against the fake WebView2 loader: the web view's handlers stand between the page
and the runtime's own defaults (going anywhere, a popup window outside every rule, a bridge that
hears nothing), so a registration the web view refuses ends the program with status 101 before
it opens the page. Frames: where the page origin's filter takes a frame's requests
(ICoreWebView2_22), a frame of the page's own origin is let in and one of another is not; where
it does not, no frame is let in, since its requests would go to the network. One case a run
(--case)."""

import common
from page_bridge import PAGE
from page_requests import refused
from steps import main

NAME = "webview_handlers"


def frames(own_frame_admitted):
    def check(run, fake, app):
        alive = app.check_running
        run.step("the page is opened")
        nav = fake.wait_for_event("navigation", 60, alive, initiator="host")
        run.check(nav["uri"] == PAGE and not nav["cancelled"], f"the first navigation {nav}")

        run.step("a frame of another origin is refused")
        foreign = fake.answer(fake.command("frame_navigate", "https://example.com/"), check=alive)
        run.check(foreign["cancelled"], f"a frame went to another origin: {foreign}")

        wanted = "admitted" if own_frame_admitted else "refused"
        run.step(f"a frame of the page's own origin is {wanted}")
        own = fake.answer(fake.command("frame_navigate", PAGE), check=alive)
        run.check(own["cancelled"] != own_frame_admitted, f"the frame was not {wanted}: {own}")

        run.step("the top frame still goes to the page")
        again = fake.page_navigation(PAGE, check=alive)
        run.check(not again["cancelled"], f"the page itself was refused: {again}")
        run.check(app.running(), "the program ended")
    return check


CASES = {
    **{f"{event}_refused": ({"failing": [f"add_{event}"]}, refused(f"add_{event}"))
       for event in ("NavigationStarting", "FrameNavigationStarting", "NewWindowRequested",
                     "WebMessageReceived")},
    "frames_with_source_kinds": ({}, frames(own_frame_admitted=True)),
    "frames_without_source_kinds": ({"without": ["ICoreWebView2_22"]},
                                    frames(own_frame_admitted=False)),
}


def body_of_test(run):
    common.run_fake_case(run, NAME, CASES)


if __name__ == "__main__":
    main(NAME, 150, body_of_test)
