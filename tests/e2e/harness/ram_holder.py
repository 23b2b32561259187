"""A process of the test's own for the RAM cleaner to trim: it maps a file, reads every page
of it into its working set, then keeps writing its file-backed resident size (RssFile, kB)
to a report file until it is killed. Usage: ram_holder.py DATA_FILE REPORT_FILE"""

import mmap
import os
import sys
import time


def resident_file_kb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("RssFile:"):
                return int(line.split()[1])
    return -1


def main(data_path, report_path):
    with open(data_path, "rb") as data:
        mapping = mmap.mmap(data.fileno(), 0, prot=mmap.PROT_READ)
    checksum = 0
    for offset in range(0, len(mapping), mmap.PAGESIZE):
        checksum ^= mapping[offset]
    while True:
        with open(report_path + ".part", "w") as report:
            report.write(f"{resident_file_kb()}\n")
        os.replace(report_path + ".part", report_path)
        time.sleep(0.2)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
