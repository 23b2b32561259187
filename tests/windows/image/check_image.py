#!/usr/bin/env python3
"""Reads the built Windows executable back and checks its image: subsystem, stack, the libraries
it imports, what it leaves out (symbols, debug sections, the build machine's folders), manifest,
icon group and version block. Each check is one line of the output; the status is 1 when any failed.
Usage: check_image.py EXE [--absent FOLDER]..."""
import argparse
import struct
import sys
import xml.etree.ElementTree as ET

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANG_EN_US = 1033
ICON_SIZES = [16, 32, 48, 64, 128, 256]
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"

# The libraries Windows 10 and 11 list as KnownDLLs (Session Manager\KnownDLLs), which the
# loader maps from the system folder alone, and ntdll.dll, which it always takes from there. The
# imports of an elevated program are loaded before any of its code runs to restrict the library
# search: any other would be looked for beside the program first, such as in a Downloads folder.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll",
    "gdi32.dll", "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll",
    "msvcrt.dll", "normaliz.dll", "nsi.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
    "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shcore.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
}

failures = []


def check(name, ok, detail=""):
    print(("ok     " if ok else "FAILED ") + name + ("" if ok else ": " + str(detail)))
    if not ok:
        failures.append(name)


def resources(pe):
    """{(type, id): [(language, bytes)]}"""
    found = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        for entry in kind.directory.entries:
            for lang in entry.directory.entries:
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                found.setdefault((kind.id, entry.id), []).append((lang.id, data))
    return found


def only(found, key):
    items = found.get(key, [])
    return items[0][1] if len(items) == 1 else None


def check_manifest(found):
    text = only(found, (RT_MANIFEST, 1))
    check("manifest resource 1", text is not None, found.get((RT_MANIFEST, 1)))
    if text is None:
        return
    root = ET.fromstring(text)
    identity = root.find(f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity")
    expected_identity = {
        "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
        "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*",
    }
    check("manifest depends on Common Controls 6.0.0.0",
          identity is not None and dict(identity.attrib) == expected_identity,
          None if identity is None else identity.attrib)
    level = root.find(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
                      f"{ASM_V3}requestedExecutionLevel")
    check("manifest requires administrator",
          level is not None and dict(level.attrib) == {"level": "requireAdministrator",
                                                       "uiAccess": "false"},
          None if level is None else level.attrib)


def png_header(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    return width, height, depth, colour


def check_icons(found):
    group = only(found, (RT_GROUP_ICON, 32512))
    check("icon group 32512", group is not None, sorted(k for k in found if k[0] == RT_GROUP_ICON))
    if group is None:
        return
    _, kind, count = struct.unpack("<HHH", group[:6])
    check("icon group holds six icons", kind == 1 and count == 6, (kind, count))
    sizes = []
    for i in range(count):
        width, height, _, _, _, bits, _, icon_id = struct.unpack(
            "<BBBBHHIH", group[6 + 14 * i: 20 + 14 * i])
        image = only(found, (RT_ICON, icon_id))
        header = png_header(image) if image else None
        side = width or 256
        check(f"icon {icon_id} is an 8-bit RGBA PNG of {side} pixels",
              header == (side, height or 256, 8, 6), header)
        sizes.append(side)
    check("icon sizes 16 to 256", sizes == ICON_SIZES, sizes)


def check_version(pe):
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        check("version block", False, "none")
        return
    fixed = pe.VS_FIXEDFILEINFO[0]
    check("fixed file and product version 0.1.0.0",
          (fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS,
           fixed.ProductVersionLS) == (0x00000001, 0, 0x00000001, 0))
    check("file type application, system 32-bit Windows NT",
          (fixed.FileType, fixed.FileOS) == (1, 0x00040004), (fixed.FileType, fixed.FileOS))
    tables, translations = [], []
    for info in pe.FileInfo[0]:
        for table in getattr(info, "StringTable", []):
            tables.append((table.LangID, table.entries))
        for var in getattr(info, "Var", []):
            translations.append(var.entry)
    expected = {b"CompanyName": b"brenvik", b"FileDescription": b"quorvane",
                b"FileVersion": b"0.1.0", b"ProductName": b"quorvane",
                b"ProductVersion": b"0.1.0"}
    check("one string table, language neutral, code page 1200",
          tables == [(b"000004b0", expected)], tables)
    check("translation language 0, code page 1200",
          translations == [{b"Translation": "0x0000 0x04b0"}], translations)


def check_imports(pe):
    imported = sorted(entry.dll.decode().lower()
                      for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []))
    # API sets name no file; the loader resolves them from its own schema.
    others = [name for name in imported
              if name not in KNOWN_DLLS and not name.startswith(("api-ms-win-", "ext-ms-win-"))]
    check("imports only KnownDLLs", imported and not others, others or imported)


def section_name(pe, section):
    """A name longer than eight bytes is "/OFFSET" into the string table after the symbols."""
    name = section.Name.rstrip(b"\0")
    if not name.startswith(b"/") or not name[1:].isdigit():
        return name
    table = pe.FILE_HEADER.PointerToSymbolTable + 18 * pe.FILE_HEADER.NumberOfSymbols
    start = table + int(name[1:])
    return pe.__data__[start:pe.__data__.find(b"\0", start)] if start < len(pe.__data__) else name


def check_left_out(pe, absent_folders):
    check("no symbol table",
          (pe.FILE_HEADER.PointerToSymbolTable, pe.FILE_HEADER.NumberOfSymbols) == (0, 0),
          (pe.FILE_HEADER.PointerToSymbolTable, pe.FILE_HEADER.NumberOfSymbols))
    names = [section_name(pe, section) for section in pe.sections]
    debug = [name for name in names if name.startswith(b".debug") or name.startswith(b"/")]
    check("no debug section", not debug, debug)
    data = bytes(pe.__data__)
    for folder in absent_folders:
        found = [encoding for encoding in ("utf-8", "utf-16-le")
                 if folder.encode(encoding) in data]
        check(f"the folder {folder} is not named", not found, found)


def main(path, absent_folders):
    pe = pefile.PE(path)
    check("x86-64", pe.FILE_HEADER.Machine == 0x8664, hex(pe.FILE_HEADER.Machine))
    check("GUI subsystem", pe.OPTIONAL_HEADER.Subsystem == 2, pe.OPTIONAL_HEADER.Subsystem)
    check("main-thread stack 1 MiB reserved, 4 KiB committed",
          (pe.OPTIONAL_HEADER.SizeOfStackReserve, pe.OPTIONAL_HEADER.SizeOfStackCommit)
          == (1048576, 4096),
          (pe.OPTIONAL_HEADER.SizeOfStackReserve, pe.OPTIONAL_HEADER.SizeOfStackCommit))
    check_imports(pe)
    check_left_out(pe, absent_folders)
    found = resources(pe)
    check("every resource in language 1033",
          all(lang == LANG_EN_US for items in found.values() for lang, _ in items),
          {k: [lang for lang, _ in v] for k, v in found.items()})
    check_manifest(found)
    check_icons(found)
    check_version(pe)
    return 1 if failures else 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("--absent", action="append", default=[],
                        help="a folder whose path the image must not hold")
    arguments = parser.parse_args()
    sys.exit(main(arguments.exe, arguments.absent))
