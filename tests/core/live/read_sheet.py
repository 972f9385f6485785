"""Prints every filled cell of the first sheet of an .xlsx file as row<TAB>column<TAB>text, then
the widths of the column ranges, as an independent reader sees them."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is not None:
            print(f"{cell.row}\t{cell.column}\t{cell.value}\t{cell.data_type}")
for letter, dimension in sorted(sheet.column_dimensions.items()):
    print(f"width\t{dimension.min}-{dimension.max}\t{dimension.width}")
