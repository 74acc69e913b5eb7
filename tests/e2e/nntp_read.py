#!/usr/bin/env python3
"""Serves one JAM base with jamnntpd on the loopback interface and reads every article
of its group over NNTP. Prints, for the test to compare:

    GROUP <count> <first> <last>
    ARTICLE <number>
    FROM <sender>
    TO <receiver>
    SUBJECT <subject>
    DATE <date>
    | <body line>            (one per line of the body)
    END

Usage: nntp_read.py <work dir> <port> <group> <base location>
Runs inside a private network namespace, so the port is free and nothing else sees it.
"""
import os
import socket
import subprocess
import sys
import time


def unflow(lines):
    """Undoes format=flowed: one leading blank is stuffing, a trailing blank a soft break."""
    out, joined = [], None
    for text in lines:
        if text.startswith(" "):
            text = text[1:]
        if joined is not None:
            text = joined + text
            joined = None
        if text.endswith(" ") and text != "-- ":
            joined = text
        else:
            out.append(text)
    if joined is not None:
        out.append(joined)
    return out


def main():
    work, port, group, location = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    with open(os.path.join(work, "groups"), "w") as f:
        f.write(f"{group} A 2:250/10 {location}\n")
    with open(os.path.join(work, "allow"), "w") as f:
        f.write("127.0.0.1 A -\n")
    open(os.path.join(work, "users"), "w").close()
    server = subprocess.Popen(
        ["jamnntpd", "-p", str(port), "-g", os.path.join(work, "groups"),
         "-a", os.path.join(work, "allow"), "-u", os.path.join(work, "users"),
         "-l", os.path.join(work, "jamnntpd.log"), "-noecholog"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        sock = None
        for _ in range(100):
            try:
                sock = socket.create_connection(("127.0.0.1", port), timeout=20)
                break
            except OSError:
                time.sleep(0.1)
        if sock is None:
            print("NO SERVER")
            return 1
        stream = sock.makefile("rwb")

        def line():
            return stream.readline().decode("latin-1").rstrip("\r\n")

        def command(text):
            stream.write((text + "\r\n").encode("latin-1"))
            stream.flush()
            return line()

        if not line().startswith("200"):
            print("NO GREETING")
            return 1
        reply = command("GROUP " + group).split()
        if reply[0] != "211":
            print("NO GROUP " + " ".join(reply))
            return 1
        count, first, last = int(reply[1]), int(reply[2]), int(reply[3])
        print(f"GROUP {count} {first} {last}")
        for number in range(first, last + 1):
            if not command(f"ARTICLE {number}").startswith("220"):
                continue
            head, body, in_body = {}, [], False
            while True:
                text = line()
                if text == ".":
                    break
                if text.startswith(".."):
                    text = text[1:]
                if in_body:
                    body.append(text)
                elif text == "":
                    in_body = True
                else:
                    name, _, value = text.partition(": ")
                    head.setdefault(name, value)
            if "format=flowed" in head.get("Content-Type", ""):
                body = unflow(body)
            print(f"ARTICLE {number}")
            print("FROM " + head.get("X-JAM-From", ""))
            print("TO " + head.get("X-JAM-To", ""))
            print("SUBJECT " + head.get("Subject", ""))
            print("DATE " + head.get("Date", ""))
            for text in body:
                print("| " + text)
            print("END")
        command("QUIT")
        return 0
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
