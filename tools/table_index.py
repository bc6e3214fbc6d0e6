#!/usr/bin/env python3
"""Builds the config tables text "TableTool/allInOne" from the table rows.

The rows of each table live in tools/tables/<table>.json (a JSON array of row objects, fields named
as the row type's fields). This tool writes content/TableTool/allInOne.json: one object with one
member per table, each {"Data": rows, "IntKeys": {...}, "StringKeys": {...}}, where the indexes map
a key to the row's position in Data:

  IntKeys    "id"        <- field Id      (every table)
  StringKeys "name"      <- field Name    (every table)
  StringKeys "productId" <- field ProductId (iapProduct)

The game trusts these indexes as written, so they are never edited by hand: run this tool after
changing rows. A key that two rows share is an error.

  tools/table_index.py            write the output
  tools/table_index.py --check    exit 1 when the output is missing or differs from the rows
"""
import argparse
import json
import os
import sys

TABLES = [  # in the order of the table record
    'exchangeProduct', 'exchangeType', 'iapProduct', 'iapType', 'adgendaReward', 'adgendaRewardItem', 'adConfig',
    'partPack', 'agenda', 'taskType', 'dailySales', 'dailySaleItem', 'dailyRewardType', 'dailyCost', 'rarityType',
    'currencyType',
]
INT_KEYS = {'id': 'Id'}
STRING_KEYS = {'name': 'Name'}
EXTRA_STRING_KEYS = {'iapProduct': {'productId': 'ProductId'}}

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


class RowError(Exception):
    pass


def build_table(name, rows):
    if not isinstance(rows, list):
        raise RowError(f'{name}: the rows must be a JSON array')
    int_keys = {column: {} for column in INT_KEYS}
    string_keys = {column: {} for column in STRING_KEYS}
    string_keys.update({column: {} for column in EXTRA_STRING_KEYS.get(name, {})})
    string_fields = dict(STRING_KEYS, **EXTRA_STRING_KEYS.get(name, {}))
    for index, row in enumerate(rows):
        if not isinstance(row, dict):
            raise RowError(f'{name}[{index}]: a row must be an object')
        for column, field in INT_KEYS.items():
            value = row.get(field)
            if not isinstance(value, int) or isinstance(value, bool):
                raise RowError(f'{name}[{index}]: {field} must be an integer')
            key = str(value)
            if key in int_keys[column]:
                raise RowError(f'{name}[{index}]: {field} {value} repeats row {int_keys[column][key]}')
            int_keys[column][key] = index
        for column, field in string_fields.items():
            value = row.get(field)
            if not isinstance(value, str):
                raise RowError(f'{name}[{index}]: {field} must be a string')
            if value == '':
                continue  # a blank key is never looked up
            if value in string_keys[column]:
                raise RowError(f'{name}[{index}]: {field} "{value}" repeats row {string_keys[column][value]}')
            string_keys[column][value] = index
    return {'Data': rows, 'IntKeys': int_keys, 'StringKeys': string_keys}


def build(rows_dir):
    out = {}
    for name in TABLES:
        path = os.path.join(rows_dir, name + '.json')
        try:
            with open(path, encoding='utf-8') as f:
                rows = json.load(f)
        except FileNotFoundError:
            raise RowError(f'{name}: {path} is missing')
        except json.JSONDecodeError as e:
            raise RowError(f'{name}: {path}: {e}')
        out[name] = build_table(name, rows)
    extra = sorted(set(os.path.splitext(f)[0] for f in os.listdir(rows_dir) if f.endswith('.json')) - set(TABLES))
    if extra:
        raise RowError('unknown tables: ' + ', '.join(extra))
    return json.dumps(out, ensure_ascii=False, indent=1) + '\n'


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--rows', default=os.path.join(HERE, 'tables'), help='folder of <table>.json row files')
    parser.add_argument('--out', default=os.path.join(ROOT, 'content', 'TableTool', 'allInOne.json'))
    parser.add_argument('--check', action='store_true', help='only compare the output with the rows')
    args = parser.parse_args()
    try:
        text = build(args.rows)
    except RowError as e:
        print('table_index: ' + str(e), file=sys.stderr)
        return 2
    if args.check:
        try:
            with open(args.out, encoding='utf-8') as f:
                current = f.read()
        except FileNotFoundError:
            current = None
        if current != text:
            print(f'table_index: {args.out} is out of date; run tools/table_index.py', file=sys.stderr)
            return 1
        return 0
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, 'w', encoding='utf-8') as f:
        f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
