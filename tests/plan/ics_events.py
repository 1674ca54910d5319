"""Reads an iCalendar file with Debian's python3-icalendar and prints it as JSON: the
calendar's own properties and each event with its dates, texts and alarms.

    python3 tests/plan/ics_events.py FILE
"""
import json
import sys

from icalendar import Calendar


def read_events(data):
    calendar = Calendar.from_ical(data)
    events = []
    for event in calendar.walk('VEVENT'):
        events.append({
            'uid': str(event['UID']),
            'start': event.decoded('DTSTART').isoformat(),
            'end': event.decoded('DTEND').isoformat(),
            'startIsDate': event['DTSTART'].params.get('VALUE') == 'DATE',
            'stamp': event.decoded('DTSTAMP').isoformat(),
            'summary': str(event['SUMMARY']),
            'description': str(event['DESCRIPTION']),
            'alarms': [{
                'action': str(alarm['ACTION']),
                'trigger': alarm['TRIGGER'].to_ical().decode(),
                'description': str(alarm['DESCRIPTION']),
            } for alarm in event.walk('VALARM')],
        })
    properties = {key: str(value) for key, value in calendar.items()}
    return {'properties': properties, 'events': events}


if __name__ == '__main__':
    with open(sys.argv[1], 'rb') as file:
        json.dump(read_events(file.read()), sys.stdout, ensure_ascii=False)
