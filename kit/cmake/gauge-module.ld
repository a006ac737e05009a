/* Linker script for gauge modules: only the sections the loader needs.

   .text   code and read-only constants (read/execute)
   .data   every record and variable (read/write): those the host reads
           and writes and the gauge's own; zero-initialised ones (.bss)
           too, so that the image has no uninitialised section
   .edata  the export directory
   .rsrc   bitmaps and version block
   .reloc  base relocations

   GNU ld finds the export, resource and relocation directories by the name
   of their output sections, so those three stay sections of their own.
   After them, the debugging information (DWARF): the loader never maps it
   and the module's file is stripped of it, so only NAME.gau.sym carries it;
   its line table gives the bench and gdb source lines.
   Dropped: the empty import directory (the module imports nothing), the
   constructor and destructor lists of a run-time the module does not have,
   unwind tables, and anything else an object file might carry. */
OUTPUT_FORMAT(pei-i386)
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
    *(.rdata) *(SORT(.rdata$*))
  }
  .data BLOCK(__section_alignment__) :
  {
    *(.data) *(SORT(.data$*))
    *(.bss) *(COMMON)
  }
  .edata BLOCK(__section_alignment__) :
  {
    *(.edata)
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc)) KEEP (*(.rsrc$*))
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
  .debug_aranges BLOCK(__section_alignment__) (NOLOAD) : { *(.debug_aranges) }
  .debug_info BLOCK(__section_alignment__) (NOLOAD) : { *(.debug_info) }
  .debug_abbrev BLOCK(__section_alignment__) (NOLOAD) : { *(.debug_abbrev) }
  .debug_line BLOCK(__section_alignment__) (NOLOAD) : { *(.debug_line) }
  .debug_str BLOCK(__section_alignment__) (NOLOAD) : { *(.debug_str) }
  .debug_loc BLOCK(__section_alignment__) (NOLOAD) : { *(.debug_loc) }
  .debug_ranges BLOCK(__section_alignment__) (NOLOAD) : { *(.debug_ranges) }
  .debug_frame BLOCK(__section_alignment__) (NOLOAD) : { *(.debug_frame) }
  .debug_types BLOCK(__section_alignment__) (NOLOAD) : { *(.debug_types) }
  /DISCARD/ :
  {
    *(*)
  }
}
