"""quorvane.exe against the fake WebView2 loader: no request to the page origin is left for the
network. A resource filter or request handler the web view refuses, or an error answer it
cannot make, ends the program with status 101 before it opens the page; the filters take the
requests of documents and workers alike where the web view offers that, and of documents where
it does not; a response that cannot be made still leaves the request answered by the program.
One case a run (--case)."""

import common
from fake_hooks import (CONTEXT_ALL, CONTEXT_SCRIPT, SOURCE_ALL, SOURCE_DOCUMENT,
                        SOURCE_SERVICE_WORKER, SOURCE_SHARED_WORKER, body)
from page_bridge import PAGE, PAGE_ORIGIN
from steps import main

NAME = "page_requests"
ORIGINS = [PAGE_ORIGIN, "https://quorvane.localhost"]
WITH_SOURCE_KINDS = "AddWebResourceRequestedFilterWithRequestSourceKinds"
PLAIN_FILTER = "AddWebResourceRequestedFilter"


def page_origin_unanswered(fake):
    return [e for e in fake.events("request_unanswered")
            if any(e["uri"].startswith(origin + "/") for origin in ORIGINS)]


def filters(fake):
    return sorted((e["uri"], e["context"], e["source_kinds"], e["call"])
                  for e in fake.events("filter_added"))


def served_page(run, fake, alive):
    run.step("the page is opened and served from memory")
    nav = fake.wait_for_event("navigation", 60, alive, initiator="host")
    run.check(nav["uri"] == PAGE and nav["filtered"] and nav["response"] is not None,
              f"the first navigation {nav}")
    run.check(nav["response"]["status"] == 200, f"the page's response {nav['response']}")


def refused(failing_call):
    def check(run, fake, app):
        run.step(f"{failing_call} fails: the program ends with status 101")
        status = app.wait(90)
        run.check(status == 101, f"exit status {status}, wanted 101: {app.output()[-2000:]}")
        run.check(any(e["call"] == failing_call for e in fake.events("call_failed")),
                  f"the program never called {failing_call}")

        run.step("the page was never asked for, and no other filter stood in")
        run.check(not fake.events("navigate_called") and not fake.events("navigation"),
                  f"navigated: {fake.events('navigate_called')} {fake.events('navigation')}")
        run.check(not page_origin_unanswered(fake), f"{page_origin_unanswered(fake)}")
        if failing_call == WITH_SOURCE_KINDS:
            run.check(not filters(fake), f"a filter was added after all: {filters(fake)}")
    return check


def check_origin_filters(run, fake, source_kinds, call):
    """Both page origins, and nothing else, are filtered for all contexts by the call."""
    wanted = sorted((f"{origin}/*", CONTEXT_ALL, source_kinds, call) for origin in ORIGINS)
    run.check(filters(fake) == wanted, f"filters {filters(fake)}, wanted {wanted}")


def all_source_kinds(run, fake, app):
    served_page(run, fake, app.check_running)

    run.step("both page origins are filtered for every request source")
    check_origin_filters(run, fake, SOURCE_ALL, WITH_SOURCE_KINDS)

    run.step("a shared worker's and a service worker's requests are answered from memory")
    for source in (SOURCE_SHARED_WORKER, SOURCE_SERVICE_WORKER):
        answer = fake.request(f"{PAGE_ORIGIN}/script.js", CONTEXT_SCRIPT, check=app.check_running,
                              source=source)
        run.check(answer["filtered"] and answer["response"] is not None,
                  f"a request of source kind {source} was left unanswered: {answer}")
        run.check(answer["response"]["status"] == 200, f"{answer['response']}")
    run.check(not page_origin_unanswered(fake), f"{page_origin_unanswered(fake)}")


def without_source_kinds(run, fake, app):
    served_page(run, fake, app.check_running)

    run.step("without ICoreWebView2_22 the documents' filter covers both page origins")
    check_origin_filters(run, fake, SOURCE_DOCUMENT, PLAIN_FILTER)
    run.check(not page_origin_unanswered(fake), f"{page_origin_unanswered(fake)}")


def response_creation_fails(run, fake, app):
    alive = app.check_running
    served_page(run, fake, alive)

    run.step("with CreateWebResourceResponse failing, a request still gets the error answer")
    fake.fail("CreateWebResourceResponse", check=alive)
    answer = fake.request(f"{PAGE_ORIGIN}/index.html", check=alive)
    run.check(answer["filtered"] and answer["response"] is not None,
              f"the request was left for the network: {answer}")
    run.check(answer["response"]["status"] == 500 and body(answer["response"]) == b"",
              f"{answer['response']}")
    run.check(not page_origin_unanswered(fake), f"{page_origin_unanswered(fake)}")
    run.check(app.running(), "the program ended")

    run.step("once responses can be made again, the page server answers")
    fake.fail("CreateWebResourceResponse", on=False, check=alive)
    answer = fake.request(f"{PAGE_ORIGIN}/index.html", check=alive)
    run.check(answer["response"] is not None and answer["response"]["status"] == 200,
              f"{answer}")


CASES = {
    "filter_refused": ({"failing": [WITH_SOURCE_KINDS]}, refused(WITH_SOURCE_KINDS)),
    "plain_filter_refused": ({"failing": [PLAIN_FILTER], "without": ["ICoreWebView2_22"]},
                             refused(PLAIN_FILTER)),
    "handler_refused": ({"failing": ["add_WebResourceRequested"]},
                        refused("add_WebResourceRequested")),
    "error_answer_refused": ({"failing": ["CreateWebResourceResponse"]},
                             refused("CreateWebResourceResponse")),
    "all_source_kinds": ({}, all_source_kinds),
    "without_source_kinds": ({"without": ["ICoreWebView2_22"]}, without_source_kinds),
    "response_creation_fails": ({}, response_creation_fails),
}


def body_of_test(run):
    common.run_fake_case(run, NAME, CASES)


if __name__ == "__main__":
    main(NAME, 150, body_of_test)
