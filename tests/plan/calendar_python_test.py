"""The calendar export read by an independent parser, Python's icalendar: every event with
its dates and summary, the alarms' triggers, and a name full of characters the format must
escape or fold coming back exactly.

    python3 tests/plan/calendar_python_test.py build/tests/plan/calendar_writer
"""
import os
import subprocess
import sys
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


if __name__ == '__main__':
    unittest.main()
