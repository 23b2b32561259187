"""Reads the C++ interface declarations of the WebView2 SDK header and writes, for each
interface named on the command line, a base class `NotImplemented<I>` that answers E_NOTIMPL
for every method of I and of the interfaces it derives from, and knows the IIDs that I
answers in QueryInterface. The fake's objects derive from these and override only what they
implement, so the fake follows the header it is built against.

usage: generate_not_implemented.py WebView2.h OUTPUT.hpp INTERFACE..."""

import re
import sys

DECLARATION = re.compile(
    r'MIDL_INTERFACE\("[0-9a-fA-F-]+"\)\s*(\w+)\s*:\s*public\s+(\w+)\s*\{\s*public:(.*?)\n\s*\};',
    re.S)
METHOD = re.compile(r"virtual\s+(?:/\*.*?\*/\s*)?HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0\s*;",
                    re.S)
COMMENT = re.compile(r"/\*.*?\*/", re.S)


def parameter_type(parameter):
    """The parameter without its name: the header always names its parameters last."""
    parameter = " ".join(COMMENT.sub(" ", parameter).split())
    if parameter in ("", "void"):
        return None
    match = re.fullmatch(r"(.*?[\s*&])(\w+)", parameter)
    if match is None:
        raise SystemExit(f"cannot read the parameter {parameter!r}")
    return match.group(1).strip()


def read_interfaces(header_text):
    interfaces = {}
    for name, base, body in DECLARATION.findall(header_text):
        methods = []
        for method, parameters in METHOD.findall(body):
            types = [parameter_type(p) for p in parameters.split(",")]
            methods.append((method, [t for t in types if t is not None]))
        if len(methods) != body.count("= 0;"):
            raise SystemExit(f"could not read every method of {name}")
        interfaces[name] = (base, methods)
    return interfaces


def chain(interfaces, name):
    """The interface and its ancestors up to (not including) IUnknown, most derived first."""
    names = []
    while name != "IUnknown":
        if name not in interfaces:
            raise SystemExit(f"the header declares no interface {name}")
        names.append(name)
        name = interfaces[name][0]
    return names


def stub_class(interfaces, name):
    ancestors = chain(interfaces, name)
    lines = [f"template <>", f"class NotImplemented<{name}> : public {name} {{", "public:"]
    checks = " ||\n               ".join(f"IsEqualIID(iid, IID_{n})" for n in ancestors)
    lines += ["    static bool answers(REFIID iid) {",
              f"        return IsEqualIID(iid, IID_IUnknown) ||\n               {checks};",
              "    }",
              "    virtual ~NotImplemented() = default;"]
    for interface in reversed(ancestors):
        for method, types in interfaces[interface][1]:
            lines.append(f"    HRESULT STDMETHODCALLTYPE {method}({', '.join(types)}) override {{")
            lines.append("        return E_NOTIMPL;")
            lines.append("    }")
    lines += ["};", ""]
    return "\n".join(lines)


def main():
    header, output, *wanted = sys.argv[1:]
    with open(header, encoding="utf-8", errors="replace") as source:
        interfaces = read_interfaces(source.read())
    parts = ["// Generated from WebView2.h by generate_not_implemented.py; do not edit.",
             "#pragma once", "", "#include <WebView2.h>", "", "namespace webview_fake {", "",
             "template <class Interface>", "class NotImplemented;", ""]
    parts += [stub_class(interfaces, name) for name in wanted]
    parts += ["}  // namespace webview_fake", ""]
    text = "\n".join(parts)
    try:
        with open(output, encoding="utf-8") as existing:
            if existing.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(output, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
