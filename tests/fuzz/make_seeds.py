#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (one folder per target) and the fixed minisign key
pair of the signature target into the build tree. Run by the build; everything it writes is
made again from nothing each time."""

import argparse
import base64
import hashlib
import io
import json
import pathlib
import shutil
import stat
import struct
import subprocess
import zipfile


def write(folder, name, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())


def json_texts():
    return {
        "record-object": '{"version":"1.4.0","installPath":"/home/p/Games/Veldrin","executable":"bin/veldrin"}',
        "record-array": ' ["1.4.0", "C:\\\\Games\\\\Veldrin", "Veldrin.exe"]\n',
        "record-extra": '{"executable":"a\\u00e9\\ud83d\\ude00","other":[1,2.5e3,null,true],"version":"","installPath":"x"}',
        "record-twice": '{"version":"1","version":"2","installPath":"x","executable":"y"}',
    }


def zip_bytes(entries, compression=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        for name, data, mode in entries:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = compression
            if mode is not None:
                info.external_attr = mode << 16
            archive.writestr(info, data)
    return buffer.getvalue()


def archives():
    game = [("Veldrin/", b"", None), ("Veldrin/veldrin", b"\x7fELF game" * 40, 0o755 | stat.S_IFREG),
            ("Veldrin/data/level1.dat", bytes(range(256)) * 4, None)]
    made = {
        "game-deflate.zip": zip_bytes(game),
        "game-stored.zip": zip_bytes(game, zipfile.ZIP_STORED),
        "climbing.zip": zip_bytes([("a/../../outside.txt", b"escape", None)]),
        "rooted.zip": zip_bytes([("/etc/rooted", b"x", None), ("C:\\drive.txt", b"y", None)]),
        "backslash.zip": zip_bytes([("dir\\sub\\file.txt", b"z", None), ("dir\\", b"", None)]),
        "link.zip": zip_bytes([("link", b"/etc/passwd", stat.S_IFLNK | 0o777)]),
        "large.zip": zip_bytes([("zeros.bin", bytes(200_000), None)]),
        "empty.zip": zip_bytes([]),
    }
    # A zero byte inside a name: the writer refuses one, so patch it in afterwards.
    patched = zip_bytes([("hidden_name.exe", b"x", None)])
    made["zero-in-name.zip"] = patched.replace(b"hidden_name.exe", b"hidden\0name.exe")
    return made


def minisign_seeds(minisign, folder, key_folder):
    key_folder.mkdir(parents=True, exist_ok=True)
    public, secret = key_folder / "fuzz.pub", key_folder / "fuzz.key"
    subprocess.run([minisign, "-G", "-W", "-f", "-p", str(public), "-s", str(secret)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    work = key_folder / "signed"
    work.mkdir(exist_ok=True)
    files = {"installer": b"MZ\x90\x00 an update file" * 3, "empty": b"", "text": b"hello\n"}
    for name, data in files.items():
        for legacy in (False, True):
            target = work / name
            target.write_bytes(data)
            signature = work / (name + ".minisig")
            command = [minisign, "-S", "-s", str(secret), "-m", str(target), "-x", str(signature),
                       "-t", "timestamp:1767225600\tfile:" + name]
            subprocess.run(command + (["-l"] if legacy else []), check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            text = base64.b64encode(signature.read_bytes())
            write(folder, f"{name}-{'legacy' if legacy else 'prehashed'}",
                  struct.pack("<H", len(text)) + text + data)
    # The public key text in the signature's place, for the key reader.
    key_text = base64.b64encode(public.read_bytes())
    write(folder, "public-key", struct.pack("<H", len(key_text)) + key_text + files["text"])
    shutil.rmtree(work)


# The address the dispatcher target's in-process network serves the archive from.
SERVED_ARCHIVE_URL = "https://files.test/veldrin.zip"


def call(name, args=None, raw_bytes=None):
    if raw_bytes is not None:
        return json.dumps({"name": name, "bytes": base64.b64encode(raw_bytes).decode()})
    return json.dumps({"name": name, "args": {} if args is None else args})


def dispatcher_seeds(folder, network):
    """One call per command name with plausible arguments, a few sequences (lines; an empty
    line lets the background work end first) and the archive the target serves."""
    archive = zip_bytes([("bin/", b"", None), ("bin/veldrin", b"#!/bin/sh\nexit 0\n", 0o755 | stat.S_IFREG),
                         ("data/level1.dat", bytes(range(256)) * 8, None)])
    write(network, "veldrin.zip", archive)
    game = {"version": "1.4.0", "downloadUrl": SERVED_ARCHIVE_URL, "size": len(archive),
            "sha256": hashlib.sha256(archive).hexdigest(), "executable": "bin/veldrin"}
    game_array = [game["version"], game["downloadUrl"], game["size"], game["sha256"], game["executable"]]
    install = call("start_game_install", {"installPath": "/games/Veldrin", "game": game})
    single = {
        "launch_game": call("launch_game"),
        "desktop_show": call("desktop_show"),
        "desktop_hide": call("desktop_hide"),
        "desktop_quit": call("desktop_quit"),
        "launcher_health": call("launcher_health"),
        "desktop_minimize": call("desktop_minimize"),
        "read_auth_session": call("read_auth_session"),
        "start_game_repair": call("start_game_repair", {"game": game_array}),
        "store_auth_session": call("store_auth_session", {"session": {"refreshToken": "r" * 48}}),
        "clear_auth_session": call("clear_auth_session"),
        "start_game_install": install,
        "pause_game_download": call("pause_game_download"),
        "resume_game_download": call("resume_game_download"),
        "cancel_game_download": call("cancel_game_download"),
        "get_game_installation": call("get_game_installation"),
        "check_launcher_update": call("check_launcher_update"),
        "desktop_start_dragging": call("desktop_start_dragging"),
        "desktop_tray_available": call("desktop_tray_available"),
        "desktop_toggle_maximize": call("desktop_toggle_maximize"),
        "install_launcher_update": call("install_launcher_update"),
        "validate_game_installation": call("validate_game_installation"),
    }
    for name, text in single.items():
        write(folder, name, text)
    sequences = {
        "install-then-play": [install, "", call("get_game_installation"),
                              call("validate_game_installation"), call("launch_game"),
                              call("start_game_repair", {"game": game})],
        "install-steered": [install, call("pause_game_download"), call("desktop_quit"),
                            call("resume_game_download"), call("cancel_game_download")],
        "session-kept": [call("store_auth_session", {"session": ["t" * 32]}),
                         call("read_auth_session"), call("clear_auth_session"), call("read_auth_session")],
        "bytes-payload": [call("start_game_install", raw_bytes=b"\x00\x01binary"),
                          call("launcher_health", raw_bytes=b"")],
        "not-commands": [call("plugin:event|listen", {"event": "x", "handler": 1}),
                         call("plugin:dialog|open", {}), call("Launch_game"), '{"name":5}', '{"na'],
    }
    for name, lines in sequences.items():
        write(folder, name, "\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--minisign", required=True)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    args = parser.parse_args()
    out = args.out
    shutil.rmtree(out, ignore_errors=True)

    for name, text in json_texts().items():
        write(out / "installation_record", name, text)
    sessions = {
        "object": '{"refreshToken":"' + "a" * 48 + '"}',
        "array": '[ "' + "Z-_9" * 12 + '" ]',
        "extra": '{"other":{"refreshToken":1},"refreshToken":"t\\u0041"}\r\n',
        "twice": '{"refreshToken":"a","refreshToken":"b"}',
    }
    for name, text in sessions.items():
        write(out / "stored_session", name, text)

    utf8 = {"ascii": b"plain text", "mixed": "é€😀".encode(), "broken": b"\xe2\x82\xc3\x28\xed\xa0\x80\xf4\x90\x80\x80\xc0\xaf"}
    for name, data in utf8.items():
        write(out / "utf8", name, data)

    versions = {"plain": "1.2.3\n0.9.0\n1.2.3-rc.1",
                "pre-build": "1.0.0-alpha.1+build.007\n1.0.0-alpha.beta\n1.0.0+sha.5114f85",
                "large": "18446744073709551615.0.0\n1.0.0-99999999999999999999999\n01.2.3"}
    for name, text in versions.items():
        write(out / "semantic_version", name, text)

    digest = "ab" * 32
    release = {
        "fields": f"\0" + "1.4.0\nhttps://cdn.test/veldrin.zip\n1048576\n" + digest + "\nbin/veldrin",
        "fields-unsafe": "\0" + "1\nhttps://x\n1\n" + digest + "\nC:..\\..\\evil.exe",
        "json": "\1" + json.dumps({"version": "1.4.0", "downloadUrl": "https://cdn.test/v.zip",
                                   "size": 5, "sha256": digest, "executable": "Veldrin.exe"}),
        "json-array": "\1" + json.dumps(["1", "https://cdn.test/v.zip", 1, digest, "a/./b.exe"]),
    }
    for name, text in release.items():
        write(out / "release_description", name, text)

    manifests = {
        "everywhere": {"version": "0.2.0", "url": "https://h.test/a.exe", "signature": "S",
                       "notes": "n", "pub_date": "2026-01-31T12:00:00Z"},
        "platforms": {"name": "v1.2.0", "platforms": {
            "windows-x86_64": {"url": "https://h.test/p", "signature": "P"},
            "windows-x86_64-nsis": {"url": "https://h.test/a b?q={x}", "signature": "Q"}}},
        "relative": {"version": "1.0.0", "url": "/a.exe", "signature": "S"},
    }
    for name, value in manifests.items():
        write(out / "update_manifest", name, json.dumps(value))

    for name, data in archives().items():
        write(out / "archive", name, data)
        write(out / "zip_raw_names", name, data)

    dispatcher_seeds(out / "dispatcher", out / "network")
    minisign_seeds(args.minisign, out / "minisign", out / "key")
    (out / ".made").touch()


if __name__ == "__main__":
    main()
