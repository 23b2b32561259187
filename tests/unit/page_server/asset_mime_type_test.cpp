#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/page_server.hpp"

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(AssetMimeType, ContentBeforeExtension) {
    struct Case {
        std::string bytes;
        std::string path;
        std::string type;
    };
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    const Case cases[] = {
        {"<!DOCTYPE html>\r\n<html>", "missing.png", "text/html"},
        {"<!doctype HTML>", "a.css", "text/html"},
        {" \t\r\n\f<HTML lang=\"en\">", "a.js", "text/html"},
        {"<p>hello", "a.txt", "text/html"},
        {"<a href=x>", "a.json", "text/html"},
        {"<!-- note -->", "a.css", "text/html"},
        {"<abbr>", "a.txt", "text/plain"},  // "<A" must be followed by a space or ">"
        {"<html", "a.css", "text/css"},     // nothing after the pattern
        {"x <html>", "a.css", "text/css"},
        {"<?xml version=\"1.0\"?>", "a.txt", "text/xml"},
        {"#!/bin/sh\n", "a.txt", "text/x-shellscript"},
        {png, "a.html", "image/png"},
        {png, "a.svg", "image/svg+xml"},  // ".svg" skips the sniffer
        {"<html>", "a.svg", "image/svg+xml"},
        {"", "script.js", "text/javascript"},
        {"/* style */", "style.css", "text/css"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::asset_mime_type(bytes_of(c.bytes), c.path), c.type)
            << "bytes: " << c.bytes << " path: " << c.path;
    }
}

TEST(AssetMimeType, ExtensionTable) {
    struct Case {
        std::string path;
        std::string type;
    };
    const Case cases[] = {
        {"a.css", "text/css"},
        {"a.less", "text/css"},
        {"a.sass", "text/css"},
        {"a.styl", "text/css"},
        {"a.csv", "text/csv"},
        {"a.html", "text/html"},
        {"a.ico", "image/vnd.microsoft.icon"},
        {"a.js", "text/javascript"},
        {"a.mjs", "text/javascript"},
        {"a.json", "application/json"},
        {"a.jsonld", "application/ld+json"},
        {"a.mp4", "video/mp4"},
        {"a.bin", "application/octet-stream"},
        {"a.rtf", "application/rtf"},
        {"a.svg", "image/svg+xml"},
        {"a.txt", "text/plain"},
        {"a.JS", "text/html"},  // compared exactly, case included
        {"a.tar.gz", "text/html"},
        {"css", "text/css"},  // no ".": the whole path is the extension
        {"a.", "text/html"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::asset_mime_type(bytes_of("body {}"), c.path), c.type) << c.path;
    }
}

}  // namespace
