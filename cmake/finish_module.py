#!/usr/bin/env python3
"""python3 finish_module.py MODULE PDB

Finishes a module linked (and stripped) by lld 14 and its PDB:

- The export directory that gcc's binutils and Microsoft's linker write: ordinal base 1.
  lld 14 writes base 0 and leaves the address table's first slot empty, so that the ordinals
  (1, 2, 3 from the .def file) are already right; only the table starts one slot further and
  the name table's indices shift with it. Nothing changes in a module whose base is not 0.
- The PDB's signature, a hash of the module: lld makes it a hash of the PDB, which holds
  clang's command lines and with them the source folder, so that the module would change
  with the folder its sources are in. The module's CodeView record and the PDB's info stream
  get the first 16 bytes of the SHA-256 of the module, taken with that record's signature
  zeroed; the age stays 1. Two PDBs of one module from different folders then share its
  signature, as they describe the same code.

The module's code, its ordinals and its names are unchanged.
Exit status: 0 done, 1 the module or the PDB is not what this expects.
"""
import hashlib
import struct
import sys


def fail(message):
    sys.exit(f"finish_module: {message}")


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


class Image:
    """A 64-bit PE image: its bytes, and file offsets of addresses in it."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = bytearray(f.read())
        data = self.data
        if data[:2] != b"MZ":
            fail(f"{path}: not a PE image")
        self.nt = u32(data, 0x3C)
        if data[self.nt:self.nt + 4] != b"PE\0\0" or u16(data, self.nt + 24) != 0x20B:
            fail(f"{path}: not a 64-bit PE image")
        table = self.nt + 24 + u16(data, self.nt + 20)
        self.sections = [struct.unpack_from("<8xIIII", data, table + 40 * i)
                         for i in range(u16(data, self.nt + 6))]
        self.path = path

    def directory(self, index):  # (address, size) of a data directory
        return struct.unpack_from("<II", self.data, self.nt + 24 + 112 + 8 * index)

    def offset(self, rva):
        for size, address, raw_size, raw in self.sections:
            if address <= rva < address + min(size, raw_size):
                return raw + rva - address
        fail(f"{self.path}: address 0x{rva:x} lies in no section")


def fix_ordinal_base(module):
    image = module.data
    export_rva, _ = module.directory(0)
    if export_rva == 0:
        fail(f"{module.path}: no export directory")
    directory = module.offset(export_rva)
    base, functions, names, address_table, _, ordinal_table = struct.unpack_from(
        "<6I", image, directory + 16)
    if base != 0:
        return
    if functions == 0 or u32(image, module.offset(address_table)) != 0:
        fail(f"{module.path}: ordinal base 0 with an export at ordinal 0")
    ordinals = module.offset(ordinal_table)
    for i in range(names):
        index = u16(image, ordinals + 2 * i)
        if index == 0:
            fail(f"{module.path}: a name exported at ordinal 0")
        struct.pack_into("<H", image, ordinals + 2 * i, index - 1)
    struct.pack_into("<II", image, directory + 16, 1, functions - 1)
    struct.pack_into("<I", image, directory + 28, address_table + 4)


def codeview_signature_offset(module):
    """The file offset of the signature in the module's one RSDS record."""
    rva, size = module.directory(6)
    at = module.offset(rva) if size else 0
    found = []
    for i in range(size // 28):
        kind, data_size, _, raw = struct.unpack_from("<IIII", module.data, at + 28 * i + 12)
        if kind == 2 and data_size >= 24 and module.data[raw:raw + 4] == b"RSDS":
            found.append(raw + 4)
    if len(found) != 1:
        fail(f"{module.path}: {len(found)} CodeView records, expected one")
    return found[0]


def pdb_info_offset(pdb, path):
    """The file offset of the PDB's info stream (stream 1): version, signature, age, GUID."""
    if pdb[:32] != b"Microsoft C/C++ MSF 7.00\r\n\x1aDS\0\0\0":
        fail(f"{path}: not an MSF 7.00 file")
    block, _, _, directory_bytes, _, block_map = struct.unpack_from("<6I", pdb, 32)
    blocks = -(-directory_bytes // block)
    directory = b"".join(pdb[b * block:(b + 1) * block]
                         for b in struct.unpack_from(f"<{blocks}I", pdb, block_map * block))
    streams = u32(directory, 0)
    sizes = struct.unpack_from(f"<{streams}I", directory, 4)
    if streams < 2 or sizes[1] < 28 or sizes[1] == 0xFFFFFFFF:
        fail(f"{path}: no info stream")
    first = 0 if sizes[0] == 0xFFFFFFFF else -(-sizes[0] // block)
    return u32(directory, 4 + 4 * streams + 4 * first) * block


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    module = Image(sys.argv[1])
    with open(sys.argv[2], "rb") as f:
        pdb = bytearray(f.read())
    info = pdb_info_offset(pdb, sys.argv[2])
    signature_at = codeview_signature_offset(module)
    if module.data[signature_at:signature_at + 16] != pdb[info + 12:info + 28]:
        fail(f"{sys.argv[1]} does not name {sys.argv[2]}: the signatures differ")

    fix_ordinal_base(module)
    module.data[signature_at:signature_at + 16] = bytes(16)
    signature = hashlib.sha256(module.data).digest()[:16]
    module.data[signature_at:signature_at + 16] = signature
    # The info stream's 32-bit signature follows the GUID's first bytes, as lld sets it.
    pdb[info + 4:info + 8] = signature[:4]
    pdb[info + 12:info + 28] = signature
    for path, data in ((sys.argv[1], module.data), (sys.argv[2], pdb)):
        with open(path, "wb") as f:
            f.write(data)


main()
