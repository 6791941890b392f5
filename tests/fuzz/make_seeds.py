#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/.

Each seed follows the input layout described at the top of its target's
source file. Run from any directory; the files are overwritten.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- gauge replies ----------------------------------------------------------
def data_read(payload, filler=0, fails=False):
    return bytes([0xFF if fails else filler]) + struct.pack("<H", len(payload)) + payload


def status(result=0, length=0, fails=False):
    return bytes([0xFF if fails else 0]) + struct.pack("<HHB", result, length, 0)


def info(signature=b"ER14", boot=(1, 2), required=(1, 0)):
    block = bytearray(48)
    block[0:len(signature)] = signature
    block[32:34] = bytes(boot)
    block[34:36] = bytes(required)
    return bytes(block)


def header(offset, major, minor, size):
    block = bytearray(size)
    block[offset] = major
    block[offset + 1] = minor
    return bytes(block)


def identification(info_block=None, info_len=48, key_len=16, settings_len=16, bios_len=256, data_len=16,
                   fail_at=None):
    pieces = [
        data_read(info_block if info_block is not None else info()), status(length=info_len),
        data_read(b""),
        data_read(bytes(range(16))), status(length=key_len),
        data_read(bytes(range(0x40, 0x50))), status(length=settings_len),
        data_read(header(12, 1, 4, 64)), status(length=bios_len),
        data_read(header(4, 0, 9, 16)), status(length=data_len),
    ]
    if fail_at is not None:
        p = pieces[fail_at]
        pieces[fail_at] = bytes([0xFF]) + p[1:]
    clock_and_contrast = [status() for _ in range(8)]
    return b"".join(pieces + clock_and_contrast)


write("fuzz_gauge_replies", "clean", identification())
write("fuzz_gauge_replies", "lengths_beyond_areas",
      identification(info_len=0xFFFF, settings_len=2000, bios_len=1025, data_len=0))
write("fuzz_gauge_replies", "short_lengths", identification(info_len=4, settings_len=9, bios_len=13))
write("fuzz_gauge_replies", "wrong_signature", identification(info_block=info(b"ER13")))
write("fuzz_gauge_replies", "newer_tool_required", identification(info_block=info(required=(1, 1))))
write("fuzz_gauge_replies", "status_fails", identification(fail_at=4))
write("fuzz_gauge_replies", "full_reply", data_read(bytes(range(256)) * 4 + b"\xEE") + status(length=1024))

# --- serial numbers ---------------------------------------------------------
def units(text):
    return text.encode("utf-16-le")


def serial_seed(serial, languages=(0x0409,), flags=0):
    return bytes([flags, len(languages)]) + b"".join(struct.pack("<H", l) for l in languages) + serial


write("fuzz_serial_number", "plain", serial_seed(units("OVG-SIM-0001")))
write("fuzz_serial_number", "repeats_languages", serial_seed(struct.pack("<H", 0x0409)))
write("fuzz_serial_number", "two_languages", serial_seed(units("\u0407\u0409X"), (0x0409, 0x0407)))
write("fuzz_serial_number", "no_languages", serial_seed(units("ABC"), ()))
write("fuzz_serial_number", "full_buffer", serial_seed(units("7" * 260)))
write("fuzz_serial_number", "inner_terminator", serial_seed(units("AB\0CD")))
write("fuzz_serial_number", "query_fails", serial_seed(units("ABC"), flags=1))

# --- settings files ---------------------------------------------------------
def ini_seed(value, text):
    return bytes([len(value)]) + value + text


SETTINGS = (b"[Main]\r\nFormVersion=0\r\nFlags=0\r\nShowCmd=1\r\nPixelsPerInch=96\r\n"
            b"MinMaxPos=-1,-1,-1,-1\r\nNormPos=100,100,560,420\r\n\r\n"
            b"[CONFIG]\r\nDEVICE=OVG-SIM-0001\r\nSETCLOCK=TRUE\r\nSETCONTRAST=FALSE\r\nCONTRAST=20\r\n")
# Both settings targets take the same input layout.
for ini_target in ("fuzz_ini_text", "fuzz_ini_file"):
    write(ini_target, "settings", ini_seed(b"OVG-SIM-0002", SETTINGS))
    write(ini_target, "empty", ini_seed(b"", b""))
    write(ini_target, "odd_lines",
          ini_seed(b"A=B", b"junk before\n[CONFIG]\nCONTRAST = $2F\n; note\n[ ]\nx\n[config]\nSETCLOCK=yes\r\n[Main"))
    write(ini_target, "hex_and_overflow", ini_seed(b"X", b"[CONFIG]\nCONTRAST=99999999999\nSETCLOCK=0x\n"))
    write(ini_target, "utf8_bom", ini_seed(b"\xc3\xa9", b"\xef\xbb\xbf[CONFIG]\r\nDEVICE=\xe4\xbd\xa0\r\n"))

# --- spin edit --------------------------------------------------------------
# Operations: 0 type c, 1 delete, 2 arrow, 3 wheel, 4 paste, 5 select,
# 6 focus in, 7 focus out, 8 spin step, 9 select all.
write("fuzz_spin_edit", "typing", bytes([9, 0, ord("4"), 0, ord("7"), 0, ord("9"), 7]))
write("fuzz_spin_edit", "minus_and_delete", bytes([9, 0, ord("-"), 0, ord("5"), 5, 0, 1, 1, 7]))
write("fuzz_spin_edit", "paste_huge", bytes([9, 4, 24]) + b"99999999999999999999999" + b"x" + bytes([7]))
write("fuzz_spin_edit", "steps", bytes([2, 1, 2, 0, 3, 0x88, 0xFF, 3, 0x78, 0, 8, 1, 8, 0]))
write("fuzz_spin_edit", "paste_signs", bytes([6, 0, 9, 4, 3]) + b"+-1" + bytes([7, 4, 2]) + b"1 ")
