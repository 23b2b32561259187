"""The command line every e2e test takes from ctest."""

import argparse
import os


def parse(test_name):
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True, help="a folder of the build tree for this run")
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--source", required=True, help="the source tree's root")
    arguments = parser.parse_args()
    arguments.work = os.path.join(arguments.work, test_name)
    os.makedirs(arguments.work, exist_ok=True)
    os.makedirs(arguments.artifacts, exist_ok=True)
    return arguments
