"""The fake WebView2 loader, driven by a small caller that does what the shell's backend
does: every asynchronous call completes from the message loop, the interfaces answer as the
runtime would, and the hooks reach the page side: requests, navigations, new windows and
messages from the page, with the caller's answers logged."""

import argparse
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "e2e", "harness"))

import processes
from desktop import Desktop
from fake_hooks import CONTEXT_STYLESHEET, FakeWebView, body, header
from steps import StepFailed, main
from wine_programs import WinePrefix

NAME = "fake_host"
PAGE = "http://quorvane.localhost/"


def body_of_test(run):
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--prefix", required=True)
    args = parser.parse_args()
    work = os.path.join(args.work, NAME)
    os.makedirs(work, exist_ok=True)
    wine = WinePrefix(args.prefix, os.environ["WINE64"], os.environ["WINESERVER"])
    fake = FakeWebView(os.path.join(work, "hooks"))
    log = os.path.join(work, "host.log")

    with Desktop(work) as desktop:
        host = wine.start([args.host], log, env=dict(fake.env(), **desktop.env()))
        try:
            def alive():
                if host.poll() is not None:
                    raise StepFailed(f"the host ended with {host.returncode}: "
                                     + open(log, errors="replace").read())

            run.step("the first navigation waits for the start script and is served")
            nav = fake.wait_for_event("navigation", 60, alive, initiator="host")
            run.check(nav["uri"] == PAGE + "index.html", f"navigated to {nav['uri']}")
            run.check(not nav["cancelled"] and nav["filtered"], f"navigation {nav}")
            run.check(nav["scripts_added"] == 1 and nav["scripts_completed"] == 1,
                      f"navigation before the script completed: {nav}")
            run.check(nav["response"]["status"] == 200, f"page response {nav['response']}")
            run.check(body(nav["response"]) == b"<p>host page</p>", "the page's body")

            run.step("the environment, controller, settings and script are logged")
            environment = fake.events("environment_requested")[0]
            run.check(environment["apartment"] == "single-threaded", f"{environment}")
            run.check(environment["user_data_folder"] == "C:\\fake-host-data", f"{environment}")
            controller = fake.events("controller_requested")[0]
            run.check(controller["in_private"] and controller["profile_name"] == "host",
                      f"{controller}")
            scripts = [e["script"] for e in fake.events("script_added")]
            run.check(scripts == ["window.hostScript = 1;"], f"scripts {scripts}")
            state = fake.state(check=alive)
            run.check(state["bounds"] == [0, 0, 800, 600] and state["visible"], f"{state}")
            settings = state["webview"]["settings"]
            run.check(not settings["AreDevToolsEnabled"], f"{settings}")
            run.check(not settings["AreDefaultContextMenusEnabled"], f"{settings}")
            run.check(settings["IsScriptEnabled"], f"{settings}")
            run.check(state["webview"]["source"] == PAGE + "index.html", f"{state}")

            run.step("a request through the filter gets the caller's response and headers")
            answer = fake.request(PAGE + "index.html", check=alive)
            response = answer["response"]
            run.check(answer["filtered"] and response["status"] == 200, f"{answer}")
            run.check(header(response, "content-type") == ["text/html"], f"{response}")
            run.check(header(response, "X-Host") == ["one"], f"{response}")
            run.check(header(response, "X-Appended") == ["two"], f"{response}")
            missing = fake.request(PAGE + "missing", CONTEXT_STYLESHEET, check=alive)
            run.check(missing["response"]["status"] == 404, f"{missing}")
            run.check(missing["response"]["reason"] == "Not Found", f"{missing}")
            outside = fake.request("https://elsewhere.example/x", check=alive)
            run.check(not outside["filtered"] and outside["response"] is None, f"{outside}")

            run.step("navigations from the page reach NavigationStarting")
            foreign = fake.page_navigation("https://evil.example/", check=alive)
            run.check(foreign["cancelled"] and foreign["initiator"] == "page", f"{foreign}")
            local = fake.page_navigation(PAGE + "index.html", check=alive)
            run.check(not local["cancelled"] and local["response"]["status"] == 200, f"{local}")
            window = fake.answer(fake.command("new_window", "https://evil.example/"), check=alive)
            run.check(window["handled"] and not window["new_window_given"], f"{window}")

            run.step("messages from the page reach WebMessageReceived; answers are logged")
            delivered = fake.post_web_message(PAGE + "index.html", '"hello"', check=alive)
            run.check(delivered["delivered"] and delivered["handlers"] == 1, f"{delivered}")
            fake.wait_for_event("post_web_message", 15, alive, kind="string",
                               message=PAGE + "index.html|hello")
            fake.post_web_message("https://other.example/", '{"a": [1, "\\u09ac"]}', check=alive)
            fake.wait_for_event("post_web_message", 15, alive, kind="json",
                               message='{"a": [1, "\\u09ac"]}')
            run.check(not fake.events("wrong_thread"), "a call came from another thread")
            run.check(not fake.events("bad_command"), f"{fake.events('bad_command')}")

            run.step("the host's own checks pass and it ends when the page says quit")
            fake.command("web_message", PAGE + "index.html", '"quit"')
            status = processes.wait_for_exit(host, 30)
            output = open(log, errors="replace").read()
            run.check("FAILED" not in output, "the host's checks failed:\n" + output)
            run.check(status == 0, f"the host ended with {status}:\n{output}")
        finally:
            processes.stop(host)
            wine.end()


if __name__ == "__main__":
    main(NAME, 150, body_of_test)
