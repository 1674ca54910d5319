"""The calendar export read by an independent parser, Python's icalendar: every event with
its dates and summary, the alarms' triggers, and a name full of characters the format must
escape or fold coming back exactly. Then two exports of one calendar, before and after a
payment and a moved due day: read by icalendar, and imported by calcurse, the second over the
first, as the README tells.

    python3 tests/plan/calendar_python_test.py build/tests/plan/calendar_writer
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ics_events import read_events  # noqa: E402

WRITER = sys.argv.pop(1) if len(sys.argv) > 1 else 'calendar_writer'
NAME = 'Shop, Inc; "Big" \\ back\\slash\nsecond line 💳🏠 بطاقة الائتمان קופת חולים and on past the fold'


class CalendarReadByIcalendar(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.text = subprocess.run([WRITER, NAME], check=True, capture_output=True).stdout
        cls.calendar = read_events(cls.text)

    def test_the_calendar_names_itself(self):
        properties = self.calendar['properties']
        self.assertEqual(properties['VERSION'], '2.0')
        self.assertEqual(properties['PRODID'], '-//Tallowin//Debt payments//EN')
        self.assertEqual(properties['X-TALLOWIN-LEFT-OUT'], '1')
        self.assertTrue(properties['X-WR-CALDESC'].endswith(' 1 debt without a due day is left out.'))

    def test_events_dates_and_summaries(self):
        events = [(e['uid'], e['start'], e['end'], e['summary']) for e in self.calendar['events']]
        self.assertEqual(events, [
            ('2-2028-01@tallowin', '2028-01-05', '2028-01-06', 'Pay Phone $25.00'),
            ('4-2028-01@tallowin', '2028-01-30', '2028-01-31', 'Pay ' + NAME + ' $100.00'),
            ('1-2028-01@tallowin', '2028-01-31', '2028-02-01', 'Pay Card $100.00'),
            ('2-2028-02@tallowin', '2028-02-05', '2028-02-06', 'Pay Phone $25.00'),
            # the fourth debt's 100.00 goes to Card once that debt is paid off
            ('1-2028-02@tallowin', '2028-02-29', '2028-03-01', 'Pay Card $200.00'),
        ])
        for event in self.calendar['events']:
            self.assertTrue(event['startIsDate'], event['uid'])
            self.assertEqual(event['stamp'], '2027-12-28T13:20:00+00:00')

    def test_descriptions_give_the_balance_and_strategy(self):
        first = self.calendar['events'][2]
        self.assertEqual(first['description'], 'Balance after this payment: $200.00\nStrategy: Avalanche')

    def test_every_event_reminds_three_days_ahead(self):
        days = {'2028-01-05': '5 January 2028', '2028-01-30': '30 January 2028', '2028-01-31': '31 January 2028',
                '2028-02-05': '5 February 2028', '2028-02-29': '29 February 2028'}
        for event in self.calendar['events']:
            self.assertEqual(event['alarms'], [{
                'action': 'DISPLAY',
                'trigger': '-P3D',
                'description': event['summary'] + ', due ' + days[event['start']],
            }])

    def test_the_text_is_folded_with_crlf(self):
        lines = self.text.split(b'\r\n')
        self.assertEqual(lines[-1], b'')
        for line in lines:
            self.assertNotIn(b'\n', line)
            self.assertLessEqual(len(line), 75)
        self.assertTrue(any(line.startswith(b' ') for line in lines), 'the long name is folded')


def events_by_uid(path):
    with open(path, 'rb') as file:
        data = file.read()
    from icalendar import Calendar
    calendar = Calendar.from_ical(data)
    return {str(event['UID']): (event.decoded('DTSTART').isoformat(), str(event['SUMMARY']), int(event['SEQUENCE']))
            for event in calendar.walk('VEVENT')}


class ASecondExport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        subprocess.run([WRITER, '--twice', cls.folder], check=True, capture_output=True)
        cls.first = os.path.join(cls.folder, 'first.ics')
        cls.second = os.path.join(cls.folder, 'second.ics')

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_the_first_export_holds_every_payment_at_sequence_0(self):
        self.assertEqual(events_by_uid(self.first), {
            '2-2028-01@tallowin': ('2028-01-05', 'Pay Phone $25.00', 0),
            '3-2028-01@tallowin': ('2028-01-15', 'Pay Loan $100.00', 0),
            '1-2028-01@tallowin': ('2028-01-31', 'Pay Card $100.00', 0),
            '2-2028-02@tallowin': ('2028-02-05', 'Pay Phone $25.00', 0),
            '3-2028-02@tallowin': ('2028-02-15', 'Pay Loan $100.00', 0),
            '1-2028-02@tallowin': ('2028-02-29', 'Pay Card $100.00', 0),
            '3-2028-03@tallowin': ('2028-03-15', 'Pay Loan $125.00', 0),
            '1-2028-03@tallowin': ('2028-03-31', 'Pay Card $100.00', 0),
        })

    def test_the_same_uids_a_recorded_payment_left_out_and_sequence_grown_only_where_changed(self):
        first = events_by_uid(self.first)
        second = events_by_uid(self.second)
        # Phone's January payment is recorded; it is paid off, so February has none either.
        self.assertEqual(set(first) - set(second), {'2-2028-01@tallowin', '2-2028-02@tallowin'})
        self.assertEqual(set(second) - set(first), set())
        self.assertEqual(second, {
            '3-2028-01@tallowin': ('2028-01-15', 'Pay Loan $100.00', 0),
            '1-2028-01@tallowin': ('2028-01-28', 'Pay Card $100.00', 1),
            '3-2028-02@tallowin': ('2028-02-15', 'Pay Loan $100.00', 0),
            '1-2028-02@tallowin': ('2028-02-28', 'Pay Card $125.00', 1),
            '3-2028-03@tallowin': ('2028-03-15', 'Pay Loan $150.00', 1),
            '1-2028-03@tallowin': ('2028-03-28', 'Pay Card $75.00', 1),
        })
        for uid, (start, summary, sequence) in second.items():
            changed = first[uid][:2] != (start, summary)
            self.assertEqual(sequence, first[uid][2] + (1 if changed else 0), uid)

    def test_calcurse_imports_the_second_over_the_first_without_a_skip_or_a_duplicate(self):
        calcurse = shutil.which('calcurse')
        self.assertIsNotNone(calcurse, 'calcurse is one of the Debian packages the tests need')
        data = os.path.join(self.folder, 'calcurse')
        os.mkdir(data)
        config = os.path.join(self.folder, 'calcurse-config')
        os.mkdir(config)

        def run(*args):
            done = subprocess.run([calcurse, '-D', data, '-C', config, *args], check=True, capture_output=True,
                                  text=True)
            return done.stdout

        def imported(path, expected):
            # What calcurse made of each event, by its hash, for taking the import back later.
            out = run('-i', path, '--dump-imported', '--format-event', '%(hash)\n')
            hashes = [line for line in out.splitlines() if len(line) == 40]
            self.assertIn('0 apps / %d events / 0 todos / 0 skipped' % expected, out)
            return hashes

        def listed():
            return sorted(line for line in run('-G', '--filter-type', 'event').splitlines() if line)

        first = imported(self.first, 8)
        self.assertEqual(len(first), 8)
        self.assertEqual(len(listed()), 8)
        for item in first:
            run('-P', '--filter-hash', '!' + item)
        self.assertEqual(listed(), [])
        imported(self.second, 6)
        events = listed()
        self.assertEqual(len(events), 6)
        self.assertEqual(len(set(events)), 6)
        days = sorted(line.split(' ')[0] for line in events)
        self.assertEqual(days, ['01/15/2028', '01/28/2028', '02/15/2028', '02/28/2028', '03/15/2028', '03/28/2028'])


if __name__ == '__main__':
    unittest.main()
