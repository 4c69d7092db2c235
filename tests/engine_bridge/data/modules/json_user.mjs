import settings from './settings.json' assert { type: 'json' };

export default settings.answer;
